// The controls: the channels' mute and solo, the file chosen or dropped,
// the edition, play, the keys and the downloads.
import {$, rate, status} from "./common.js";
import {call, openFile, reconvert, arrange, hasSong, fileStem, arrangedFile} from "./core.js";
import {audioContext, timeFromTaking, isPlaying, play, playOrStop, stop, place} from "./audio.js";

// Which parts are heard, as korvelplay's --solo and --mute choose them:
// the soloed ones where there are any, else those not muted. Parts 0 to 7
// are the channels, part 8 the drums (bit 8, as korvelplay counts them).
const parts = ["1", "2", "3", "4", "5", "6", "7", "8", "drums"];

// The controls' own choices: main.js makes them, and these functions alone
// change them.
export function newControls() {
  return {
    muted: new Array(parts.length).fill(false), soloed: new Array(parts.length).fill(false),
    wavMs: undefined,  // the last WAV's render, for the tests and the curious
  };
}

function heardParts({muted, soloed}) {
  const solo = soloed.some((s) => s);
  return muted.reduce((mask, mute, c) => mask | ((solo ? soloed[c] : !mute) ? 1 << c : 0), 0);
}

function channelButtons(controls, core, sound) {
  const grid = $("channel-grid");
  for (let c = 0; c < parts.length; c++) {
    const column = document.createElement("div");
    column.className = "channel";
    const drums = parts[c] === "drums";
    column.append(drums ? "D" : parts[c]);
    for (const [label, list, what] of [["M", controls.muted, "Mute"], ["S", controls.soloed, "Solo"]]) {
      const button = document.createElement("button");
      button.type = "button";
      button.id = label.toLowerCase() + parts[c];
      button.textContent = label;
      button.setAttribute("aria-label", what + (drums ? " the drums" : " channel " + parts[c]));
      button.setAttribute("aria-pressed", "false");
      button.addEventListener("click", () => {
        list[c] = !list[c];
        button.setAttribute("aria-pressed", String(list[c]));
        call(core, "hear", {parts: heardParts(controls)});
        if (isPlaying(sound)) play(sound, place(sound));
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
// said so: the note is what the status adds.
function chosen(files) {
  const all = Array.from(files || []);
  const file = all.find((f) => /\.(xm|asm|s|txt)$/i.test(f.name)) || all[0];
  const note = all.length > 1 ? " (" + all.length + " files came: this one was taken; drop one at a time)" : "";
  return {file, note};
}

export function wire(controls, core, sound) {
  channelButtons(controls, core, sound);
  const input = $("file"), drop = $("drop");
  const take = async ({file, note}) => {
    if (!file) return;
    timeFromTaking(sound);
    audioContext(sound);
    const bytes = new Uint8Array(await file.arrayBuffer());
    $("arrangement-box").hidden = $("get-arranged").hidden = true;
    openFile(core, {name: file.name, bytes}, note);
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
      reconvert(core, isPlaying(sound) ? place(sound) : false);
    });
  // Play goes on from the place shown, where it stopped.
  $("play").addEventListener("click", () => playOrStop(sound));
  // The roll takes the keys a player's scrub bar takes.
  $("roll").addEventListener("keydown", (event) => {
    if (!hasSong(core)) return;
    const now = place(sound);
    const to = event.key === "ArrowRight" ? now + 5 : event.key === "ArrowLeft" ? Math.max(0, now - 5) :
               event.key === "Home" ? 0 : null;
    if (to === null) return;
    event.preventDefault();
    play(sound, to);
  });
  document.addEventListener("keydown", (event) => {
    // Space still presses a focused button or link, opens the file
    // control and types into a field.
    if (event.code !== "Space" || event.target.closest("button, a, select, textarea, input:not([type=radio])")) return;
    event.preventDefault();
    if (hasSong(core)) playOrStop(sound);
  });
  // Each download says in the status line what came of it.
  $("get-source").addEventListener("click", async () => {
    const {bytes} = await call(core, "source");
    if (bytes) download(bytes, fileStem(core) + ".asm", "text/plain");
  });
  $("get-wav").addEventListener("click", async () => {
    status("Rendering the WAV…");
    // The core refuses a WAV past its bound before rendering it.
    const wav = await call(core, "wav", {rate, loops: 1});
    if (wav.failure || wav.gone) return;
    $("error").hidden = true;
    if (wav.wanted > wav.largest) {
      status("The WAV would take " + Math.ceil(wav.wanted / 1e6) + " MB, more than the page makes (" +
             Math.round(wav.largest / 1e6) + " MB): korvelplay writes it.");
      return;
    }
    controls.wavMs = wav.ms;
    if (!wav.bytes) {
      status("The WAV could not be made here: the browser gave too little memory.");
      return;
    }
    download(wav.bytes, fileStem(core) + ".wav", "audio/wav");
    status("The WAV is " + (wav.bytes.length / 1e6).toFixed(1) + " MB.");
  });
  // The core arranges rather than renders meanwhile, and opens the arranged module after.
  $("arrange").addEventListener("click", () => {
    stop(sound);
    arrange(core);
  });
  $("get-arranged").addEventListener("click", () => {
    const {name, bytes} = arrangedFile(core);
    download(bytes, name, "application/octet-stream");
  });
  $("get-tape").addEventListener("click", async () => {
    const file = fileStem(core) + ".tap";
    // At korvelplay's default origin, which the core gives.
    const tape = await call(core, "tape", {file});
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
