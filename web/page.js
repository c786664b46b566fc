// The page: it hands the file to the core (korvel.js, the programs' own
// C++ in WebAssembly) and shows what comes back; the audio is the core's renderer, in
// blocks scheduled ahead on the audio clock. Nothing here converts,
// checks, times or renders a song.
"use strict";

const rate = 44100;
const aheadSeconds = 0.5;   // audio scheduled ahead of the clock
const firstBlock = 1024;    // small, for a quick start
const block = 8192;
const keptSeconds = 5;      // the first seconds heard, kept for the tests

const $ = (id) => document.getElementById(id);
const page = {
  core: null,
  file: null,        // {name, bytes}
  song: false,       // the core holds a song
  stem: "song",      // the file's name without its extension
  audio: null,
  playing: false,
  startTime: 0, from: 0, frames: 0, timer: 0,
  droppedAt: 0,
  rollUrls: [],      // the roll's pictures shown, to be let go with them
  // Figures and the first seconds heard, for the tests and the curious.
  figures: {},
  heard: null, heardCount: 0,
};
window.korvelPage = page;

function status(text) { $("status").textContent = text; }

function text(which) {
  const core = page.core;
  const size = core._korvel_text_size(which);
  const at = core._korvel_text(which);
  return new TextDecoder().decode(core.HEAPU8.subarray(at, at + size));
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

function edition() { return document.querySelector('input[name="edition"]:checked').value; }

// Which parts are heard, as korvelplay's --solo and --mute choose them:
// the soloed ones where there are any, else those not muted. Parts 0 to 7
// are the channels, part 8 the drums (bit 8, as korvelplay counts them).
const parts = ["1", "2", "3", "4", "5", "6", "7", "8", "drums"];
const muted = new Array(parts.length).fill(false), soloed = new Array(parts.length).fill(false);
function heardParts() {
  const solo = soloed.some((s) => s);
  return muted.reduce((mask, mute, c) => mask | ((solo ? soloed[c] : !mute) ? 1 << c : 0), 0);
}

function channelButtons() {
  const grid = $("channel-grid");
  for (let c = 0; c < parts.length; c++) {
    const column = document.createElement("div");
    column.className = "channel";
    const drums = parts[c] === "drums";
    column.append(drums ? "D" : parts[c]);
    for (const [label, list, what] of [["M", muted, "Mute"], ["S", soloed, "Solo"]]) {
      const button = document.createElement("button");
      button.type = "button";
      button.id = label.toLowerCase() + parts[c];
      button.textContent = label;
      button.setAttribute("aria-label", what + (drums ? " the drums" : " channel " + parts[c]));
      button.setAttribute("aria-pressed", "false");
      button.addEventListener("click", () => {
        list[c] = !list[c];
        button.setAttribute("aria-pressed", String(list[c]));
        page.core._korvel_hear(heardParts());
        if (page.playing) play(place());
      });
      column.append(button);
    }
    grid.append(column);
  }
}

function setSong(ok) {
  page.song = ok;
  $("channels").disabled = !ok;
  for (const id of ["play", "get-source", "get-wav", "get-tape"]) $(id).disabled = !ok;
}

// Opens the file with the chosen edition and shows what the core says;
// then plays it when andPlay is true, or from andPlay seconds in.
function open(andPlay) {
  stop();
  const core = page.core;
  const {name, bytes} = page.file;
  page.stem = name.replace(/\.[^.]*$/, "") || name;
  page.module = new TextDecoder("latin1").decode(bytes.subarray(0, 17)) === "Extended Module: ";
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

// The roll's pages, as korvelplay draws them, one picture each; a click
// plays from the time under it, which each page's drawing states.
function showRoll() {
  if (!page.song) return;
  const core = page.core;
  const box = $("roll");
  const pictures = [];
  // The last song's pictures are let go with them.
  for (const url of page.rollUrls) URL.revokeObjectURL(url);
  page.rollUrls = [];
  const count = core._korvel_roll_pages();
  for (let index = 0; index < count; ++index) {
    core._korvel_roll_page(index);
    const svg = text(3);
    const img = new Image();
    img.alt = "The piano roll of " + page.file.name + (count > 1 ? ", page " + (index + 1) + " of " + count : "") +
              ": time across, pitch up, one colour per channel";
    img.src = URL.createObjectURL(new Blob([svg], {type: "image/svg+xml"}));
    page.rollUrls.push(img.src);
    // The page's time axis, as the core gives it and the picture states it.
    const axis = core._korvel_roll_axis() / 8;
    const [left, scale, start, end] = core.HEAPF64.subarray(axis, axis + 4);
    img.addEventListener("click", (event) => {
      const x = event.offsetX * img.naturalWidth / img.clientWidth;
      const seconds = start + (x - left) / (scale || 1);
      if (scale > 0 && seconds >= start && seconds <= end) play(seconds);
    });
    pictures.push(img);
  }
  core._korvel_roll_page(0);
  box.replaceChildren(...pictures);
}

function audioContext() {
  if (!page.audio) page.audio = new AudioContext({sampleRate: rate, latencyHint: "interactive"});
  if (page.audio.state === "suspended") page.audio.resume();
  return page.audio;
}

function play(from) {
  stop();
  if (!page.song) return;
  const audio = audioContext();
  const core = page.core;
  core._korvel_play(rate, Math.round(from * rate));
  page.from = from;
  page.frames = 0;
  page.startTime = Math.ceil((audio.currentTime + 0.02) * rate) / rate;
  page.playing = true;
  if (from === 0) {
    page.heard = new Float32Array(keptSeconds * rate);
    page.heardCount = 0;
  }
  $("play").textContent = "Stop";
  schedule();
  page.timer = setInterval(schedule, 50);
  requestAnimationFrame(showPlace);
}

function schedule() {
  if (!page.playing) return;
  const audio = page.audio, core = page.core;
  while (page.startTime + page.frames / rate - audio.currentTime < aheadSeconds) {
    const at = core._korvel_render(page.frames === 0 ? firstBlock : block);
    const count = core._korvel_block_size();
    if (count === 0) { page.ending = true; return; }
    const samples = core.HEAPF32.subarray(at >> 2, (at >> 2) + count);
    const buffer = audio.createBuffer(1, count, rate);
    buffer.copyToChannel(samples, 0);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    const when = page.startTime + page.frames / rate;
    source.start(when);
    (page.sources = page.sources || []).push(source);
    source.onended = () => { page.sources = page.sources.filter((s) => s !== source); };
    if (page.frames === 0 && page.droppedAt) {
      page.figures.firstSoundMs = performance.now() - page.droppedAt + (when - audio.currentTime) * 1000;
      page.droppedAt = 0;
    }
    if (page.from === 0 && page.heard && page.heardCount < page.heard.length) {
      const kept = Math.min(count, page.heard.length - page.heardCount);
      page.heard.set(samples.subarray(0, kept), page.heardCount);
      page.heardCount += kept;
    }
    page.frames += count;
  }
}

function stop() {
  if (!page.playing) return;
  page.playing = false;
  clearInterval(page.timer);
  for (const source of page.sources || []) source.stop();
  page.sources = [];
  $("play").textContent = "Play";
}

const hex = (n) => n.toString(16).padStart(2, "0");

// The time in the song that is sounding now.
function place() { return page.from + Math.max(0, page.audio.currentTime - page.startTime); }

function showPlace() {
  if (!page.playing) return;
  const seconds = place();
  const at = page.core._korvel_place(seconds) >> 2;
  const [position, pattern, row] = page.core.HEAP32.subarray(at, at + 3);
  const minutes = Math.floor(seconds / 60);
  $("place").textContent = position < 0 ? "—" :
    "position " + hex(position) + " · pattern " + hex(pattern) + " · row " + hex(row) + " · " +
    minutes + ":" + (seconds - minutes * 60).toFixed(1).padStart(4, "0");
  requestAnimationFrame(showPlace);
}

function download(bytes, name, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function coreBytes(size) {
  const at = page.core._korvel_bytes();
  return page.core.HEAPU8.slice(at, at + size);
}

function later(what, work) {
  status(what + "…");
  setTimeout(work, 20);
}

// Of several files, the first that is named as a module or a song source,
// said so; page.note holds what the status adds.
function chosen(files) {
  const all = Array.from(files || []);
  const file = all.find((f) => /\.(xm|asm|s|txt)$/i.test(f.name)) || all[0];
  page.note = all.length > 1 ? " (" + all.length + " files came: this one was taken; drop one at a time)" : "";
  return file;
}

function wire() {
  channelButtons();
  const input = $("file"), drop = $("drop");
  const take = async (file) => {
    if (!file) return;
    page.droppedAt = performance.now();
    audioContext();
    page.file = {name: file.name, bytes: new Uint8Array(await file.arrayBuffer())};
    open(true);
  };
  // The chosen file is taken and the focus leaves the hidden input, so that
  // space plays rather than opening the file dialog again.
  input.addEventListener("change", () => {
    take(chosen(input.files));
    input.blur();
  });
  drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (event) => {
    event.preventDefault();
    event.stopPropagation();  // the page's own handler below would take it again
    drop.classList.remove("over");
    take(chosen(event.dataTransfer.files));
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => { event.preventDefault(); take(chosen(event.dataTransfer.files)); });
  // A module is converted again with the edition chosen, playing on from
  // where it was; a song source keeps its own.
  for (const choice of document.querySelectorAll('input[name="edition"]'))
    choice.addEventListener("change", () => {
      if (page.file && page.module) open(page.playing ? place() : false);
    });
  $("play").addEventListener("click", () => (page.playing ? stop() : play(0)));
  document.addEventListener("keydown", (event) => {
    // Space still presses a focused button or link and types into a field.
    if (event.code !== "Space" ||
        event.target.closest("button, a, select, textarea, input:not([type=radio]):not([type=file])")) return;
    event.preventDefault();
    if (page.song) page.playing ? stop() : play(0);
  });
  $("get-source").addEventListener("click", () => {
    const at = page.core._korvel_text(2);
    download(page.core.HEAPU8.slice(at, at + page.core._korvel_text_size(2)), page.stem + ".asm", "text/plain");
  });
  $("get-wav").addEventListener("click", () => later("Rendering the WAV", () => {
    // The core refuses a WAV past its bound before rendering it.
    const wanted = page.core._korvel_wav_size(rate, 1), largest = page.core._korvel_largest_wav();
    if (wanted > largest) {
      status("The WAV would take " + Math.ceil(wanted / 1e6) + " MB, more than the page makes (" +
             Math.round(largest / 1e6) + " MB): korvelplay writes it.");
      return;
    }
    const started = performance.now();
    const size = page.core._korvel_make_wav(rate, 1);
    page.figures.wavMs = performance.now() - started;
    if (size === 0) {
      status("The WAV could not be made here: the browser gave too little memory.");
      return;
    }
    download(coreBytes(size), page.stem + ".wav", "audio/wav");
    status("The WAV is " + (size / 1e6).toFixed(1) + " MB.");
  }));
  $("get-tape").addEventListener("click", () => {
    const file = page.stem + ".tap";
    const name = page.core.lengthBytesUTF8(file) + 1;
    const at = page.core._malloc(name);
    page.core.stringToUTF8(file, at, name);
    const size = page.core._korvel_make_tape(32768, at);
    page.core._free(at);
    if (size === 0) {
      $("error").hidden = false;
      $("error").textContent = page.core.UTF8ToString(page.core._korvel_tape_error());
      return;
    }
    $("error").hidden = true;
    download(coreBytes(size), file, "application/octet-stream");
  });
}

// Offline use, where the page is served over HTTP.
if ("serviceWorker" in navigator && location.protocol.startsWith("http")) navigator.serviceWorker.register("sw.js");

KorvelCore().then((core) => {
  page.core = core;
  page.figures.loadMs = performance.now();
  wire();
  status("Ready: drop a module or choose a file.");
  document.body.dataset.ready = "1";
});
