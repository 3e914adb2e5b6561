// Put first in the head of the page under test: records every script error
// and unhandled promise rejection for the probe.
window.qdProbeErrors = [];
window.addEventListener('error', function (event) {
  window.qdProbeErrors.push(String(event.message) + ' at ' + event.filename + ':' + event.lineno);
});
window.addEventListener('unhandledrejection', function (event) {
  window.qdProbeErrors.push('unhandled rejection: ' + String(event.reason));
});
