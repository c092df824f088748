// Drives the shell test: each check reports through the bridge's test commands, which the test
// host prints for the harness. The phase comes from the start address.

const violations = [];
document.addEventListener('securitypolicyviolation', (event) => {
  violations.push({ directive: event.effectiveDirective, blocked: event.blockedURI });
});

async function invoke(cmd, args = {}) {
  // The shell answers with the envelope's JSON text.
  const reply = await window.webkit.messageHandlers.keyfold.postMessage(JSON.stringify({ cmd, args }));
  const envelope = typeof reply === 'string' ? JSON.parse(reply) : reply;
  if (envelope.ok) return envelope.value;
  throw envelope.error;
}

async function outcome(promise) {
  try {
    return { resolved: await promise };
  } catch (failure) {
    return { rejected: failure, kind: typeof failure };
  }
}

function image_loads(source) {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image.naturalWidth > 0);
    image.onerror = () => resolve(false);
    image.src = source;
  });
}

const report = (name, value) => invoke('test_report', { name, value });
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function first_phase() {
  await report('echo', await outcome(invoke('test_echo', { value: { list: [1, 2], text: 'é"\n' } })));
  await report('failure', await outcome(invoke('test_fail', { message: 'Enter a valid total.' })));
  await report('not_found', await outcome(invoke('Load_data')));
  await report('core_rejection', await outcome(invoke('advance_save', { percentBps: 10001 })));
  const loaded = await outcome(invoke('load_data'));
  await report('core_value', { apartments: loaded.resolved?.apartments, path_end: loaded.resolved?.databasePath?.slice(-20) });
  await report('bytes', await outcome(invoke('test_echo', { value: Array.from(new Uint8Array([37, 80, 68, 70, 255])) })));

  await report('inline_script_ran', window.inlineScriptRan === true);
  const late = document.createElement('script');
  late.textContent = 'window.lateInlineScriptRan = true;';
  document.head.append(late);
  await pause(50);
  await report('late_inline_script_ran', window.lateInlineScriptRan === true);
  await report('images', {
    data_url_shown: await image_loads('data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8/5+hHgAHggJ/PchI7wAAAABJRU5ErkJggg=='),
    foreign_shown: await image_loads('http://127.0.0.1:9/late.png'),
  });
  await report('viewport', { width: window.innerWidth, height: window.innerHeight });
  const fetched = await outcome(fetch('http://127.0.0.1:9/data.json'));
  await report('foreign_fetch', { failed: 'rejected' in fetched });

  localStorage.setItem('keyfold-shell-test', 'kept across restarts');

  // Navigation away from the app's own page is refused: this script keeps running.
  document.getElementById('away').click();
  window.location.href = 'https://example.org/elsewhere';
  await pause(300);
  window.location.assign('file:///etc/hostname');
  await pause(300);
  const opened = window.open('https://example.org/popup');
  await pause(300);
  await report('after_navigation', { href: window.location.href, opened: opened !== null });
  await report('violations', violations);
  await report('done', true);
  await invoke('test_close');
}

async function second_phase() {
  await report('stored', localStorage.getItem('keyfold-shell-test'));
  // A task's dialog stays open while main-thread commands are answered; closing the window
  // then ends the program although the task never answers.
  invoke('test_hold_folder_dialog');
  await pause(500);
  await report('answered_while_dialog_open', await outcome(invoke('test_echo', { value: 'still answering' })));
  await report('done', true);
  await invoke('test_close');
}

// Acts on the open dialog once one of `kind` ('chooser' or 'message') stands on top. Under load a
// dialog, the question before a file is replaced above all, can take a while to appear or to go.
async function answer(action, extra = {}, kind = 'chooser') {
  for (let attempt = 0; attempt < 200; attempt += 1) {
    if ((await outcome(invoke('test_answer_dialog', { action: 'look' }))).resolved === kind) break;
    await pause(100);
  }
  return await outcome(invoke('test_answer_dialog', { action, ...extra }));
}

async function dialog_phase() {
  const folder = await invoke('test_folder');
  const save_with = async (steps) => {
    const pending = invoke('test_open_dialog', { kind: 'save' });
    for (const [action, extra, kind] of steps) {
      await answer(action, extra, kind);
      await pause(200);
    }
    return await pending;
  };
  const typed = (name) => ['type', { folder, name }];
  await report('save_adds_extension', await save_with([typed('report'), ['accept']]));
  await report('save_keeps_extension', await save_with([typed('Report.PDF'), ['accept']]));
  await invoke('test_touch', { name: 'existing.pdf' });
  await report('save_replace_declined', await save_with([
    typed('existing'), ['accept'], ['cancel', {}, 'message'], ['escape']]));
  await report('save_replace_confirmed', await save_with([typed('existing'), ['accept'], ['accept', {}, 'message']]));
  await report('save_cancelled', await save_with([['cancel']]));
  await report('save_hidden', await save_with([['hide']]));

  const folder_pending = invoke('test_open_dialog', { kind: 'folder' });
  await answer('browse', { folder });
  await pause(200);
  await answer('accept');
  await report('folder_chosen', { same: (await folder_pending) === folder });
  const escaped_folder = invoke('test_open_dialog', { kind: 'folder' });
  await answer('escape');
  await report('folder_escaped', await escaped_folder);

  for (const action of ['accept', 'cancel', 'escape', 'hide']) {
    const box = invoke('test_open_dialog', { kind: 'message' });
    if (action === 'accept') await report('message_icon', (await answer('icon', {}, 'message')).resolved);
    await answer(action, {}, 'message');
    await report(`message_${action}`, await box);
  }
  await report('done', true);
  await invoke('test_close');
}

const phase = new URLSearchParams(window.location.search).get('phase');
const phases = { first: first_phase, second: second_phase, dialogs: dialog_phase };
phases[phase]().catch((failure) => report('page_failure', String(failure)));
