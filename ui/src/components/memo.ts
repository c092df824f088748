// Components drawn again only when one of their props changed (by identity).
// preact/compat has `memo`, but importing compat changes every form field on the page (its
// onChange becomes an input event), so the few lines it takes are written here.
import { Component, h, type ComponentType, type FunctionComponent } from 'preact';
import { shallow_equal } from '../shallow_equal';

/** `component`, skipped while its props are the same as at its last drawing. */
export function memo<P extends object>(component: FunctionComponent<P>): ComponentType<P> {
  class Memo extends Component<P> {
    static displayName = `Memo(${component.displayName ?? component.name})`;
    shouldComponentUpdate(next: P): boolean {
      return !shallow_equal(this.props, next);
    }
    render(props: P) {
      return h(component as FunctionComponent<object>, props);
    }
  }
  return Memo;
}
