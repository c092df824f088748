// Shows where the database lives, or why it could not be opened.
async function invoke(cmd, args = {}) {
  const envelope = await window.webkit.messageHandlers.keyfold.postMessage({ cmd, args });
  if (envelope.ok) return envelope.value;
  throw envelope.error;
}

async function show() {
  const path = document.getElementById('database-path');
  const problem = document.getElementById('open-error');
  try {
    const data = await invoke('load_data');
    path.textContent = data.databasePath;
  } catch (message) {
    path.textContent = '—';
    problem.textContent = String(message);
    problem.hidden = false;
  }
}

show();
