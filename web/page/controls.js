// The controls: the channels' mute and solo, the file chosen or dropped,
// the edition, play, the keys and the downloads.
import {$, rate, page, status} from "./state.js";
import {open, arrange, call} from "./core.js";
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
        call("hear", {parts: heardParts()});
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
  // Play goes on from the place shown, where it stopped.
  $("play").addEventListener("click", () => (page.playing ? stop() : play(page.from)));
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
    // Space still presses a focused button or link, opens the file
    // control and types into a field.
    if (event.code !== "Space" || event.target.closest("button, a, select, textarea, input:not([type=radio])")) return;
    event.preventDefault();
    if (page.song) page.playing ? stop() : play(page.from);
  });
  // Each download says in the status line what came of it.
  $("get-source").addEventListener("click", async () => {
    const {bytes} = await call("source");
    if (bytes) download(bytes, page.stem + ".asm", "text/plain");
  });
  $("get-wav").addEventListener("click", async () => {
    status("Rendering the WAV…");
    // The core refuses a WAV past its bound before rendering it.
    const wav = await call("wav", {rate, loops: 1});
    if (wav.failure || wav.gone) return;
    $("error").hidden = true;
    if (wav.wanted > wav.largest) {
      status("The WAV would take " + Math.ceil(wav.wanted / 1e6) + " MB, more than the page makes (" +
             Math.round(wav.largest / 1e6) + " MB): korvelplay writes it.");
      return;
    }
    page.figures.wavMs = wav.ms;
    if (!wav.bytes) {
      status("The WAV could not be made here: the browser gave too little memory.");
      return;
    }
    download(wav.bytes, page.stem + ".wav", "audio/wav");
    status("The WAV is " + (wav.bytes.length / 1e6).toFixed(1) + " MB.");
  });
  $("arrange").addEventListener("click", arrange);
  $("get-arranged").addEventListener("click", () =>
    download(page.arranged.bytes, page.arranged.name, "application/octet-stream"));
  $("get-tape").addEventListener("click", async () => {
    const file = page.stem + ".tap";
    const tape = await call("tape", {origin: 32768, file});
    if (tape.failure || tape.gone) return;
    if (!tape.bytes) {
      $("error").hidden = false;
      $("error").textContent = tape.error;
      status("No tape was made: the error above says why.");
      return;
    }
    $("error").hidden = true;
    download(tape.bytes, file, "application/octet-stream");
    status("The tape is " + tape.bytes.length + " bytes; " + tape.layout + ".");
  });
}
