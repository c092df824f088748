import { render } from 'preact';
import { start_language } from './i18n/language';
import { AppShell } from './shell/AppShell';
import './styles.css';

start_language();
render(<AppShell />, document.getElementById('root')!);
