import type { ComponentChildren } from 'preact';
import { translate } from '../i18n/language';

interface Props {
  label: string;
  value: string;
  detail: string;
  icon: ComponentChildren;
}

/** One statistic: label and icon, the value large below, a detail line under it. */
export function StatCard({ label, value, detail, icon }: Props) {
  return (
    <article class="stat">
      <div class="stat-top">
        <span class="tiny-label">{translate(label)}</span>
        {icon}
      </div>
      <strong>{value}</strong>
      <span class="subtle">{translate(detail)}</span>
    </article>
  );
}
