// The page's state and what every part of it shares: the audio's constants,
// the page record, the status line, the edition chosen, times and numbers
// as the page shows them.

export const rate = 44100;
export const aheadSeconds = 0.5;   // audio scheduled ahead of the clock
export const firstBlock = 1024;    // small, for a quick start
export const block = 8192;
export const keptSeconds = 5;      // the first seconds heard, kept for the tests

export const $ = (id) => document.getElementById(id);
export const page = {
  file: null,        // {name, bytes}
  arranged: null,    // {name, bytes}: the last module arranged here
  song: false,       // the core holds a song
  stem: "song",      // the file's name without its extension
  audio: null,
  playing: false,
  startTime: 0, from: 0, frames: 0, timer: 0,
  droppedAt: 0,
  coreStarting: null,  // the core's worker, ready when this is
  generation: 0,     // counts the files opened: an answer for an earlier one is not shown
  playback: 0,       // counts the plays and stops: a block for an earlier play is not heard
  seconds: 0, loopSeconds: 0,  // the open song's length once through, and its loop's
  rollUrls: [],      // the roll's pictures shown, to be let go with them
  // Figures and the first seconds heard, for the tests and the curious.
  figures: {},
  heard: null, heardCount: 0,
};
window.korvelPage = page;

export function status(text) { $("status").textContent = text; }

export function edition() { return document.querySelector('input[name="edition"]:checked').value; }

export const clock = (seconds) => Math.floor(seconds / 60) + ":" + String(Math.floor(seconds % 60)).padStart(2, "0");

export const hex = (n) => n.toString(16).padStart(2, "0");
