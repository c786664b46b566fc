// The core's calls: the file handed to the core (korvel.js, the programs'
// own C++ in WebAssembly, in its worker), opened, arranged, and what it
// gives back shown.
import {$, page, status, edition} from "./state.js";
import {play, stop} from "./audio.js";
import {showRoll} from "./roll.js";
import {coreWorker} from "./worker.js";

// The worker, made from the core's text and its own, which the page holds,
// so that it starts from a file as well as served, with nothing fetched.
let worker = null, asked = 0;
const waiting = new Map();

export function startCore() {
  const source = "var _scriptDir;\nvar KorvelCore = " + KorvelCore.toString() + ";\n(" + coreWorker.toString() + ")(self);\n";
  const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
  worker = new Worker(url);
  return new Promise((resolve) => {
    worker.onmessage = ({data}) => {
      if (data.ready) {
        URL.revokeObjectURL(url);
        resolve();
        return;
      }
      const answer = waiting.get(data.id);
      waiting.delete(data.id);
      answer(data);
    };
  });
}

// Asks the core; the answer comes in the order asked. A core that stopped
// is replaced, and what it held is gone: the page says so as the programs
// would, as an internal error.
export function call(op, args = {}, transfer = []) {
  return new Promise((resolve) => {
    const id = ++asked;
    waiting.set(id, (answer) => {
      if (answer.crashed) {
        answer.failure = (op === "arrange" ? "korvelarrange" : "korvelplay") + ": internal error: " + answer.crashed +
                         " (please report it)\n";
        restartCore();
      }
      if (answer.failure) failed(op, answer.failure);
      resolve(answer);
    });
    worker.postMessage({id, op, ...args}, transfer);
  });
}

function restartCore() {
  worker.terminate();
  for (const [, answer] of waiting) answer({failure: "", gone: true});
  waiting.clear();
  page.coreStarting = startCore();
}

// A call that failed at the core's boundary: its line shown, and the song,
// which the core let go with a failed korvelplay call, gone from the page.
function failed(op, line) {
  page.generation++;
  $("error").hidden = false;
  $("error").textContent = line;
  if (op !== "arrange") {
    stop();
    setSong(false);
    $("report-box").hidden = $("roll-box").hidden = true;
    $("place").textContent = "—";
  }
  status(line.trim());
}

export function setSong(ok) {
  page.song = ok;
  $("channels").disabled = !ok;
  for (const id of ["play", "get-source", "get-wav", "get-tape"]) $(id).disabled = !ok;
}

// Opens the file with the chosen edition and shows what the core says;
// then plays it when andPlay is true, or from andPlay seconds in. Of files
// opened one after another, the last one's answer alone is shown.
export async function open(andPlay) {
  stop();
  const generation = ++page.generation;
  const {name, bytes} = page.file;
  page.stem = name.replace(/\.[^.]*$/, "") || name;
  page.module = isModule(bytes);
  page.from = 0;
  status("Opening " + name + "…");
  await page.coreStarting;
  const opened = await call("open", {name, bytes, edition: edition()});
  if (generation !== page.generation || opened.failure || opened.gone) return;
  page.figures.convertMs = opened.convertMs;
  if (opened.tooLarge) {
    setSong(false);
    $("report-box").hidden = $("roll-box").hidden = true;
    $("error").hidden = false;
    $("error").textContent = name + " is too large to open in this browser.";
    status("Choose another file.");
    return;
  }
  const ok = opened.ok;
  setSong(ok);
  page.seconds = opened.seconds;
  page.loopSeconds = opened.loopSeconds;
  // A module the converter refuses can still be arranged.
  $("arrange").disabled = !page.module;
  $("error").hidden = ok;
  $("error").textContent = opened.error;
  $("report-box").hidden = !ok;
  $("roll-box").hidden = !ok;
  $("report").textContent = opened.report;
  $("place").textContent = "—";
  if (!ok) {
    status(name + (page.module ? " is a module that edition " + edition().toUpperCase() + " refuses"
                          : " is neither a module nor a song source korvelplay reads") + ": the error above says why." +
           (page.note || ""));
    return;
  }
  // A song source plays in the edition its end markers say; the edition
  // chosen stays for the next module.
  const own = opened.edition.toUpperCase();
  status(name + (page.module ? ", converted with edition " + own : ", a song source of edition " + own +
         " (its end markers say so)") + ": " + opened.seconds.toFixed(1) + " s once through." + (page.note || ""));
  if (andPlay !== false) play(typeof andPlay === "number" && andPlay < opened.seconds ? andPlay : 0);
  // The roll after the first sound: drawing it takes longer than starting.
  showRoll(generation);
}

// The mean time of runs conversions of the open file, the page's part
// left out: for the test that holds it against korvelplay's in process.
page.timeConversion = async (runs) => {
  const {name, bytes} = page.file;
  const {mean} = await call("timeConversion", {name, bytes, edition: edition(), runs});
  await open(false);
  return mean;
};

// The core's memory in bytes, which grows and never shrinks: for the tests.
page.coreMemory = async () => (await call("memory")).bytes;
page.holdCoreMemory = (all, spare = 0) => call("hold", {all, spare});

// The XM signature, as the core tells a module from a song source.
export function isModule(bytes) {
  const signature = "Extended Module: ";
  if (bytes.length < signature.length) return false;
  for (let i = 0; i < signature.length; i++) if (bytes[i] !== signature.charCodeAt(i)) return false;
  return true;
}

// Arranges the open module for the chosen edition, as korvelarrange does,
// and opens the arranged module in its place.
export async function arrange() {
  const {name, bytes} = page.file;
  const output = (name.replace(/\.[^.]*$/, "") || name) + "_" + edition() + ".xm";
  // The core arranges rather than renders meanwhile, and opens the arranged module after.
  stop();
  status("Arranging " + name + "…");
  const arranged = await call("arrange", {name, output, bytes, edition: edition()});
  if (arranged.failure || arranged.gone) return;
  if (!arranged.bytes) {
    $("error").hidden = false;
    $("error").textContent = arranged.error;
    status(name + " could not be arranged.");
    return;
  }
  page.arranged = {name: output, bytes: arranged.bytes};
  page.file = page.arranged;
  $("arrangement").textContent = arranged.report;
  $("arrangement-box").hidden = false;
  $("get-arranged").hidden = false;
  await open(false);
}
