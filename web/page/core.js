// The core's calls: the file handed to the core (korvel.js, the programs'
// own C++ in WebAssembly, in its worker), opened, arranged, and what it
// gives back shown. It announces a song opened, and the song let go, to
// the parts that listen (main.js says which), and knows none of them.
import {$, status, edition, announce} from "./common.js";
import {coreWorker} from "./worker.js";

// The core as the page holds it: main.js makes it, these functions alone
// change it, and the other parts ask them what they need of it.
export function newCore() {
  return {
    worker: null,
    asked: 0,           // the calls made, each one's id
    waiting: new Map(), // the answers awaited, by id
    starting: null,     // the worker, ready when this is
    file: null,         // {name, bytes}: the file open
    note: "",           // what the status adds of the files that came with it
    arranged: null,     // {name, bytes}: the last module arranged here
    stem: "song",       // the file's name without its extension
    module: false,      // the file is a module, not a song source
    song: false,        // the core holds a song
    generation: 0,      // counts the files opened: an answer for an earlier one is not shown
    convertMs: undefined,
    // "opened": {generation, name, seconds, loopSeconds, from}, from the
    // time to play from or null; "closed": the song is let go, as another
    // file opens or a failed call took it.
    listeners: {},
  };
}

export const hasSong = (core) => core.song;
export const generationOf = (core) => core.generation;
export const fileStem = (core) => core.stem;
export const arrangedFile = (core) => core.arranged;

// The worker, made from the core's text and its own, which the page holds,
// so that it starts from a file as well as served, with nothing fetched.
export function startCore(core) {
  const source = "var _scriptDir;\nvar KorvelCore = " + KorvelCore.toString() + ";\n(" + coreWorker.toString() + ")(self);\n";
  const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
  core.worker = new Worker(url);
  core.starting = new Promise((resolve) => {
    core.worker.onmessage = ({data}) => {
      if (data.ready) {
        URL.revokeObjectURL(url);
        resolve();
        return;
      }
      const answer = core.waiting.get(data.id);
      core.waiting.delete(data.id);
      answer(data);
    };
  });
  return core.starting;
}

// Asks the core; the answer comes in the order asked. A core that stopped
// is replaced, and what it held is gone: the page says so as the programs
// would, as an internal error.
export function call(core, op, args = {}, transfer = []) {
  return new Promise((resolve) => {
    const id = ++core.asked;
    core.waiting.set(id, (answer) => {
      if (answer.crashed) {
        answer.failure = (op === "arrange" ? "korvelarrange" : "korvelplay") + ": internal error: " + answer.crashed +
                         " (please report it)\n";
        restartCore(core);
      }
      if (answer.failure) failed(core, op, answer.failure);
      resolve(answer);
    });
    core.worker.postMessage({id, op, ...args}, transfer);
  });
}

function restartCore(core) {
  core.worker.terminate();
  for (const [, answer] of core.waiting) answer({failure: "", gone: true});
  core.waiting.clear();
  startCore(core);
}

// A call that failed at the core's boundary: its line shown, and the song,
// which the core let go with a failed korvelplay call, gone from the page.
function failed(core, op, line) {
  core.generation++;
  $("error").hidden = false;
  $("error").textContent = line;
  if (op !== "arrange") {
    announce(core, "closed");
    setSong(core, false);
    $("report-box").hidden = $("roll-box").hidden = true;
    $("place").textContent = "—";
  }
  status(line.trim());
}

function setSong(core, ok) {
  core.song = ok;
  $("channels").disabled = !ok;
  for (const id of ["play", "get-source", "get-wav", "get-tape"]) $(id).disabled = !ok;
}

// Opens a file taken (a second file's note says what came with it), and
// plays it.
export function openFile(core, file, note) {
  core.file = file;
  core.note = note;
  core.arranged = null;
  return open(core, true);
}

// A module converted again with the edition chosen, playing from the
// seconds given, or not playing with false; a song source keeps its own.
export function reconvert(core, from) {
  if (core.file && core.module) open(core, from);
}

// Opens the file with the chosen edition and shows what the core says;
// then plays it when andPlay is true, or from andPlay seconds in. Of files
// opened one after another, the last one's answer alone is shown.
async function open(core, andPlay) {
  announce(core, "closed");
  const generation = ++core.generation;
  const {name, bytes} = core.file;
  core.stem = name.replace(/\.[^.]*$/, "") || name;
  core.module = isModule(bytes);
  status("Opening " + name + "…");
  await core.starting;
  const opened = await call(core, "open", {name, bytes, edition: edition()});
  if (generation !== core.generation || opened.failure || opened.gone) return;
  core.convertMs = opened.convertMs;
  if (opened.tooLarge) {
    setSong(core, false);
    $("report-box").hidden = $("roll-box").hidden = true;
    $("error").hidden = false;
    $("error").textContent = name + " is too large to open in this browser.";
    status("Choose another file.");
    return;
  }
  const ok = opened.ok;
  setSong(core, ok);
  // A module the converter refuses can still be arranged.
  $("arrange").disabled = !core.module;
  $("error").hidden = ok;
  $("error").textContent = opened.error;
  $("report-box").hidden = !ok;
  $("roll-box").hidden = !ok;
  $("report").textContent = opened.report;
  $("place").textContent = "—";
  if (!ok) {
    status(name + (core.module ? " is a module that edition " + edition().toUpperCase() + " refuses"
                               : " is neither a module nor a song source korvelplay reads") + ": the error above says why." +
           core.note);
    return;
  }
  // A song source plays in the edition its end markers say; the edition
  // chosen stays for the next module.
  const own = opened.edition.toUpperCase();
  status(name + (core.module ? ", converted with edition " + own : ", a song source of edition " + own +
         " (its end markers say so)") + ": " + opened.seconds.toFixed(1) + " s once through." + core.note);
  const from = andPlay === false ? null : typeof andPlay === "number" && andPlay < opened.seconds ? andPlay : 0;
  announce(core, "opened", {generation, name, seconds: opened.seconds, loopSeconds: opened.loopSeconds, from});
}

// The mean time of runs conversions of the open file, the page's part
// left out: for the test that holds it against korvelplay's in process.
export async function timeConversion(core, runs) {
  const {name, bytes} = core.file;
  const {mean} = await call(core, "timeConversion", {name, bytes, edition: edition(), runs});
  await open(core, false);
  return mean;
}

// The XM signature, as the core tells a module from a song source.
export function isModule(bytes) {
  const signature = "Extended Module: ";
  if (bytes.length < signature.length) return false;
  for (let i = 0; i < signature.length; i++) if (bytes[i] !== signature.charCodeAt(i)) return false;
  return true;
}

// Arranges the open module for the chosen edition, as korvelarrange does,
// and opens the arranged module in its place.
export async function arrange(core) {
  const {name, bytes} = core.file;
  const output = (name.replace(/\.[^.]*$/, "") || name) + "_" + edition() + ".xm";
  status("Arranging " + name + "…");
  const arranged = await call(core, "arrange", {name, output, bytes, edition: edition()});
  if (arranged.failure || arranged.gone) return;
  if (!arranged.bytes) {
    $("error").hidden = false;
    $("error").textContent = arranged.error;
    status(name + " could not be arranged.");
    return;
  }
  core.arranged = {name: output, bytes: arranged.bytes};
  core.file = core.arranged;
  $("arrangement").textContent = arranged.report;
  $("arrangement-box").hidden = false;
  $("get-arranged").hidden = false;
  await open(core, false);
}
