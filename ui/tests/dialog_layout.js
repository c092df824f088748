// The open modal dialog as its user sees it: which of its elements scroll (or clip what they
// hold), where its header, body and footer lie, which button labels run out of their buttons,
// and whether the guest-documents buttons and the error box are in sight. The page tests run it
// in Chromium and the window probe in the real WebKitGTK window: each puts this text before a
// call of read_dialog_layout() in the page.

// eslint-disable-next-line @typescript-eslint/no-unused-vars
function read_dialog_layout() {
  const dialog = document.querySelector('dialog.modal[open]');
  if (!dialog) return null;
  const viewport = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
  const body = dialog.querySelector('.modal-body');
  const shown = body ? body.getBoundingClientRect() : viewport;
  const box_of = (element) => {
    if (!element) return null;
    const box = element.getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height };
  };
  const name_of = (element) => [element.tagName.toLowerCase(), ...element.classList].join('.');
  const inside = (box, outer) =>
    box.left >= outer.left - 0.5 && box.right <= outer.right + 0.5 && box.top >= outer.top - 0.5 && box.bottom <= outer.bottom + 0.5;
  // Drawn, inside the body's visible part and inside the window.
  const in_sight = (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && inside(box, shown) && inside(box, viewport);
  };

  // An element that scrolls or clips: its content runs past its box and its overflow is not visible.
  const scrollers = [];
  for (const element of [dialog, ...dialog.querySelectorAll('*')]) {
    const style = getComputedStyle(element);
    if (style.overflowY !== 'visible' && element.scrollHeight > element.clientHeight + 1) scrollers.push(name_of(element));
    if (style.overflowX !== 'visible' && element.scrollWidth > element.clientWidth + 1) scrollers.push(`${name_of(element)} (sideways)`);
  }

  // A button whose label (text and icon) leaves the box inside its border.
  const spilled = Array.from(dialog.querySelectorAll('button')).filter((button) => {
    const box = button.getBoundingClientRect();
    if (box.width === 0) return false;
    const style = getComputedStyle(button);
    const inner = {
      left: box.left + parseFloat(style.borderLeftWidth),
      right: box.right - parseFloat(style.borderRightWidth),
      top: box.top + parseFloat(style.borderTopWidth),
      bottom: box.bottom - parseFloat(style.borderBottomWidth),
    };
    const label = document.createRange();
    label.selectNodeContents(button);
    return Array.from(label.getClientRects()).some((part) => part.width > 0 && !inside(part, inner)) || button.scrollWidth > button.clientWidth + 1;
  });

  const error = dialog.querySelector('.form-error');
  const panel = dialog.querySelector('.guest-documents');
  return {
    viewport: { width: window.innerWidth, height: window.innerHeight },
    dialog: { box: box_of(dialog), background: getComputedStyle(dialog).backgroundColor },
    header: box_of(dialog.querySelector('.modal-header')),
    body: body ? { box: box_of(body), scrollTop: body.scrollTop } : null,
    footer: box_of(dialog.querySelector('.modal-footer')),
    scrollers,
    spilled: spilled.map((button) => button.textContent.trim() || button.getAttribute('aria-label')),
    panelBeforeForm: panel !== null && panel.nextElementSibling === dialog.querySelector('form'),
    documents: panel ? Array.from(panel.querySelectorAll('button'), (button) => ({ label: button.textContent.trim(), inSight: in_sight(button) })) : [],
    error: error
      ? { text: error.textContent, role: error.getAttribute('role'), inSight: in_sight(error), box: box_of(error), background: getComputedStyle(error).backgroundColor }
      : null,
  };
}
