// The core's calls: the file handed to the core (korvel.js, the programs'
// own C++ in WebAssembly), opened, arranged, and what it gives back shown.
import {$, page, status, edition} from "./state.js";
import {play, stop} from "./audio.js";
import {showRoll} from "./roll.js";

export function text(which) {
  const core = page.core;
  const size = core._korvel_text_size(which);
  const at = core._korvel_text(which);
  return new TextDecoder().decode(core.HEAPU8.subarray(at, at + size));
}

export function setSong(ok) {
  page.song = ok;
  $("channels").disabled = !ok;
  for (const id of ["play", "get-source", "get-wav", "get-tape"]) $(id).disabled = !ok;
}

// Opens the file with the chosen edition and shows what the core says;
// then plays it when andPlay is true, or from andPlay seconds in.
export function open(andPlay) {
  stop();
  const core = page.core;
  const {name, bytes} = page.file;
  page.stem = name.replace(/\.[^.]*$/, "") || name;
  page.module = isModule(bytes);
  const at = core._malloc(Math.max(bytes.length, 1));
  if (at === 0) {
    setSong(false);
    $("report-box").hidden = $("roll-box").hidden = true;
    $("error").hidden = false;
    $("error").textContent = name + " is too large to open in this browser.";
    status("Choose another file.");
    return;
  }
  core.HEAPU8.set(bytes, at);
  const nameSize = core.lengthBytesUTF8(name) + 1;
  const nameAt = core._malloc(nameSize);
  core.stringToUTF8(name, nameAt, nameSize);
  const started = performance.now();
  const ok = core._korvel_open(at, bytes.length, nameAt, edition().charCodeAt(0)) === 1;
  page.figures.convertMs = performance.now() - started;
  core._free(at);
  core._free(nameAt);
  setSong(ok);
  // A module the converter refuses can still be arranged.
  $("arrange").disabled = !page.module;
  $("error").hidden = ok;
  $("error").textContent = ok ? "" : text(1);
  $("report-box").hidden = !ok;
  $("roll-box").hidden = !ok;
  $("report").textContent = ok ? text(0) : "";
  if (!ok) {
    $("place").textContent = "—";
    status(name + (page.module ? " is a module that edition " + edition().toUpperCase() + " refuses"
                          : " is neither a module nor a song source korvelplay reads") + ": the error above says why." +
           (page.note || ""));
    return;
  }
  // A song source plays in the edition its end markers say; the edition
  // chosen stays for the next module.
  const own = String.fromCharCode(core._korvel_edition()).toUpperCase();
  status(name + (page.module ? ", converted with edition " + own : ", a song source of edition " + own +
         " (its end markers say so)") + ": " + core._korvel_seconds().toFixed(1) + " s once through." + (page.note || ""));
  if (andPlay !== false) play(typeof andPlay === "number" && andPlay < core._korvel_seconds() ? andPlay : 0);
  // The roll after the first sound: drawing it takes longer than starting.
  setTimeout(showRoll, 0);
}

// The mean time of runs conversions of the open file, the page's part
// left out: for the test that holds it against korvelplay's in process.
page.timeConversion = (runs) => {
  const core = page.core, {name, bytes} = page.file;
  const at = core._malloc(bytes.length), nameAt = core._malloc(core.lengthBytesUTF8(name) + 1);
  core.HEAPU8.set(bytes, at);
  core.stringToUTF8(name, nameAt, core.lengthBytesUTF8(name) + 1);
  const started = performance.now();
  for (let run = 0; run < runs; run++) core._korvel_open(at, bytes.length, nameAt, edition().charCodeAt(0));
  const mean = (performance.now() - started) / runs;
  core._free(at);
  core._free(nameAt);
  open(false);
  return mean;
};

// The XM signature, as the core tells a module from a song source.
export function isModule(bytes) {
  const signature = "Extended Module: ";
  if (bytes.length < signature.length) return false;
  for (let i = 0; i < signature.length; i++) if (bytes[i] !== signature.charCodeAt(i)) return false;
  return true;
}

// Arranges the open module for the chosen edition, as korvelarrange does,
// and opens the arranged module in its place.
export function arrange() {
  const core = page.core;
  const {name, bytes} = page.file;
  const output = (name.replace(/\.[^.]*$/, "") || name) + "_" + edition() + ".xm";
  const at = core._malloc(Math.max(bytes.length, 1));
  const strings = [name, output].map((text) => {
    const size = core.lengthBytesUTF8(text) + 1;
    const where = core._malloc(size);
    core.stringToUTF8(text, where, size);
    return where;
  });
  core.HEAPU8.set(bytes, at);
  const size = core._korvel_arrange(at, bytes.length, strings[0], strings[1], edition().charCodeAt(0));
  core._free(at);
  for (const where of strings) core._free(where);
  if (size === 0) {
    $("error").hidden = false;
    $("error").textContent = text(5);
    status(name + " could not be arranged.");
    return;
  }
  const arrangedAt = core._korvel_arranged();
  page.arranged = {name: output, bytes: core.HEAPU8.slice(arrangedAt, arrangedAt + size)};
  const report = text(4);
  page.file = page.arranged;
  open(false);
  $("arrangement").textContent = report;
  $("arrangement-box").hidden = false;
  $("get-arranged").hidden = false;
}

export function coreBytes(size) {
  const at = page.core._korvel_bytes();
  return page.core.HEAPU8.slice(at, at + size);
}
