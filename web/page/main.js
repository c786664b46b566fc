// The page's start: its files kept for use offline, the core loaded, the
// controls wired.
import {page, status} from "./state.js";
import {wire} from "./controls.js";
import {startCore} from "./core.js";

// Offline use, where the page is served over HTTP.
if ("serviceWorker" in navigator && location.protocol.startsWith("http")) navigator.serviceWorker.register("sw.js");

page.coreStarting = startCore();
page.coreStarting.then(() => {
  page.figures.loadMs = performance.now();
  wire();
  status("Ready: drop a module or choose a file.");
  document.body.dataset.ready = "1";
});
