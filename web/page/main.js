// The page's start: its files kept for use offline, each part's state
// made here and handed to the parts that use it, the announcements wired,
// the core loaded, the controls wired.
import {status, listen} from "./common.js";
import {newCore, startCore, call, timeConversion} from "./core.js";
import {newSound, songOpened, songClosed} from "./audio.js";
import {newRoll, rollOpened, rollClosed, showPlayhead} from "./roll.js";
import {newControls, wire} from "./controls.js";

// Offline use, where the page is served over HTTP.
if ("serviceWorker" in navigator && location.protocol.startsWith("http")) navigator.serviceWorker.register("sw.js");

const core = newCore(), sound = newSound(core), roll = newRoll(core, sound), controls = newControls();
let loadMs;

// The core says when a song opens and when it is let go; the sound starts
// before the roll is drawn, which takes longer. The sound says the time
// sounding, for the roll's line.
listen(core, "opened", (song) => songOpened(sound, song));
listen(core, "opened", (song) => rollOpened(roll, song));
listen(core, "closed", () => songClosed(sound));
listen(core, "closed", () => rollClosed(roll));
listen(sound, "place", (seconds) => showPlayhead(roll, seconds));

// What the tests and the curious read of the page, and the core's calls
// they make; it changes nothing of the page's state.
window.korvelInspect = Object.freeze({
  get fileName() { return core.file && core.file.name; },
  // The times the page took: to load, to convert, to the first sound after a drop, to render the last WAV.
  get figures() {
    return {loadMs, convertMs: core.convertMs, firstSoundMs: sound.firstSoundMs, wavMs: controls.wavMs};
  },
  // The first seconds heard of a play from the start.
  get heardCount() { return sound.heardCount; },
  heard: (count) => Array.from(sound.heard.subarray(0, count)),
  // The place a play started from, or where it stopped; the audio clock,
  // and the time on it the play's first block starts (Infinity until then).
  get from() { return sound.from; },
  get audioTime() { return sound.audio ? sound.audio.currentTime : 0; },
  get startTime() { return sound.startTime; },
  // The mean time of runs conversions of the open file, opened again after.
  timeConversion: (runs) => timeConversion(core, runs),
  // The core's memory in bytes, which grows and never shrinks.
  coreMemory: async () => (await call(core, "memory")).bytes,
  // Takes every byte the core could still allocate but spare, or with all
  // false gives them back.
  holdCoreMemory: (all, spare = 0) => call(core, "hold", {all, spare}),
});

startCore(core).then(() => {
  loadMs = performance.now();
  wire(controls, core, sound);
  status("Ready: drop a module or choose a file.");
  document.body.dataset.ready = "1";
});
