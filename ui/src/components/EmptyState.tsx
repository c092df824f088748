import type { ComponentChildren } from 'preact';

interface Props {
  icon: ComponentChildren;
  title: string;
  text: string;
  action?: ComponentChildren;
}

/** An empty list or screen: a tinted icon tile, a title, a line of text and an optional action. */
export function EmptyState({ icon, title, text, action }: Props) {
  return (
    <div class="empty">
      <div class="empty-icon">{icon}</div>
      <h3>{title}</h3>
      <p>{text}</p>
      {action}
    </div>
  );
}
