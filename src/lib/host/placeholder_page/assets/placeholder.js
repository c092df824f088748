// Shows where the database lives, or why it could not be opened.
async function invoke(cmd, args = {}) {
  // The shell answers with the envelope's JSON text.
  const reply = await window.webkit.messageHandlers.keyfold.postMessage(JSON.stringify({ cmd, args }));
  const envelope = typeof reply === 'string' ? JSON.parse(reply) : reply;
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
