// The sound: the core's renderer in blocks scheduled ahead on the audio
// clock, and the place in the song that is sounding.
import {$, rate, aheadSeconds, firstBlock, block, keptSeconds, page, hex} from "./state.js";
import {showPlayhead} from "./roll.js";

export function audioContext() {
  if (!page.audio) page.audio = new AudioContext({sampleRate: rate, latencyHint: "interactive"});
  if (page.audio.state === "suspended") page.audio.resume();
  return page.audio;
}

export function play(from) {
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

export function schedule() {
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

export function stop() {
  if (!page.playing) return;
  page.playing = false;
  clearInterval(page.timer);
  for (const source of page.sources || []) source.stop();
  page.sources = [];
  $("play").textContent = "Play";
}

// The time in the song that is sounding now.
export function place() { return page.from + Math.max(0, page.audio.currentTime - page.startTime); }

export function showPlace() {
  if (!page.playing) {
    showPlayhead(0);
    return;
  }
  const seconds = place();
  showPlayhead(seconds);
  const at = page.core._korvel_place(seconds) >> 2;
  const [position, pattern, row] = page.core.HEAP32.subarray(at, at + 3);
  const minutes = Math.floor(seconds / 60);
  $("place").textContent = position < 0 ? "—" :
    "position " + hex(position) + " · pattern " + hex(pattern) + " · row " + hex(row) + " · " +
    minutes + ":" + (seconds - minutes * 60).toFixed(1).padStart(4, "0");
  requestAnimationFrame(showPlace);
}
