// The controls: the channels' mute and solo, the file chosen or dropped,
// the edition, play, the keys and the downloads.
import {$, rate, page, status} from "./state.js";
import {open, arrange, coreBytes} from "./core.js";
import {audioContext, play, stop, place} from "./audio.js";

// Which parts are heard, as korvelplay's --solo and --mute choose them:
// the soloed ones where there are any, else those not muted. Parts 0 to 7
// are the channels, part 8 the drums (bit 8, as korvelplay counts them).
export const parts = ["1", "2", "3", "4", "5", "6", "7", "8", "drums"];
export const muted = new Array(parts.length).fill(false), soloed = new Array(parts.length).fill(false);
export function heardParts() {
  const solo = soloed.some((s) => s);
  return muted.reduce((mask, mute, c) => mask | ((solo ? soloed[c] : !mute) ? 1 << c : 0), 0);
}

export function channelButtons() {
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

export function download(bytes, name, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], {type}));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

export function later(what, work) {
  status(what + "…");
  setTimeout(work, 20);
}

// Of several files, the first that is named as a module or a song source,
// said so; page.note holds what the status adds.
export function chosen(files) {
  const all = Array.from(files || []);
  const file = all.find((f) => /\.(xm|asm|s|txt)$/i.test(f.name)) || all[0];
  page.note = all.length > 1 ? " (" + all.length + " files came: this one was taken; drop one at a time)" : "";
  return file;
}

export function wire() {
  channelButtons();
  const input = $("file"), drop = $("drop");
  const take = async (file) => {
    if (!file) return;
    page.droppedAt = performance.now();
    audioContext();
    page.file = {name: file.name, bytes: new Uint8Array(await file.arrayBuffer())};
    page.arranged = null;
    $("arrangement-box").hidden = $("get-arranged").hidden = true;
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
  // The roll takes the keys a player's scrub bar takes.
  $("roll").addEventListener("keydown", (event) => {
    if (!page.song) return;
    const now = page.playing ? place() : page.from;
    const to = event.key === "ArrowRight" ? now + 5 : event.key === "ArrowLeft" ? Math.max(0, now - 5) :
               event.key === "Home" ? 0 : null;
    if (to === null) return;
    event.preventDefault();
    play(to);
  });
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
  $("arrange").addEventListener("click", () => later("Arranging", arrange));
  $("get-arranged").addEventListener("click", () =>
    download(page.arranged.bytes, page.arranged.name, "application/octet-stream"));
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
    status("The tape is " + size + " bytes; " + page.core.UTF8ToString(page.core._korvel_tape_layout()) + ".");
  });
}
