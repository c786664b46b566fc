// The sound: the core's renderer in blocks scheduled ahead on the audio
// clock, and the place in the song that is sounding.
import {$, rate, aheadSeconds, firstBlock, block, keptSeconds, page, hex} from "./state.js";
import {showPlayhead} from "./roll.js";
import {call} from "./core.js";

export function audioContext() {
  if (!page.audio) page.audio = new AudioContext({sampleRate: rate, latencyHint: "interactive"});
  if (page.audio.state === "suspended") page.audio.resume();
  return page.audio;
}

// Plays from a time in the song. The first block sets the audio clock's
// start, whenever the core gives it; until then the place is the start.
export function play(from) {
  stop();
  if (!page.song) return;
  audioContext();
  page.playback++;
  call("play", {rate, skip: Math.round(from * rate)});
  page.from = from;
  page.frames = 0;
  page.startTime = Infinity;
  page.asking = page.ending = false;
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

// Asks for the next block while less than aheadSeconds is scheduled, one
// block at a time.
export function schedule() {
  if (!page.playing || page.asking || page.ending) return;
  const audio = page.audio;
  if (page.frames > 0 && page.startTime + page.frames / rate - audio.currentTime >= aheadSeconds) return;
  page.asking = true;
  const playback = page.playback;
  call("render", {count: page.frames === 0 ? firstBlock : block}).then(({samples}) => {
    if (playback !== page.playback || !page.playing) return;
    page.asking = false;
    if (!samples || samples.length === 0) {
      page.ending = true;
      return;
    }
    const count = samples.length;
    if (page.frames === 0) page.startTime = Math.ceil((audio.currentTime + 0.02) * rate) / rate;
    const buffer = audio.createBuffer(1, count, rate);
    buffer.copyToChannel(samples, 0);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    const when = page.startTime + page.frames / rate;
    source.start(when);
    (page.sources = page.sources || []).push(source);
    // At the song's end, the next Play starts it again.
    source.onended = () => {
      page.sources = page.sources.filter((s) => s !== source);
      if (page.playing && page.ending && page.sources.length === 0) {
        stop();
        page.from = 0;
      }
    };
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
    schedule();
  });
}

// Stops the sound; the place stays at the time stopped, and Play goes on
// from there.
export function stop() {
  if (!page.playing) return;
  page.from = place();
  page.playing = false;
  page.playback++;
  clearInterval(page.timer);
  for (const source of page.sources || []) source.stop();
  page.sources = [];
  $("play").textContent = "Play";
  showTime(page.from);
}

// The time in the song that is sounding now, or where it stopped.
export function place() {
  return page.playing ? page.from + Math.max(0, page.audio.currentTime - page.startTime) : page.from;
}

// Shows the place at a time, once the core says where that is; a place
// asked for later is shown in its stead.
let shownAsked = 0;
function showTime(seconds) {
  const asked = ++shownAsked, generation = page.generation;
  return call("place", {seconds}).then(({place}) => {
    if (asked !== shownAsked || generation !== page.generation || !place) return;
    const [position, pattern, row] = place;
    const minutes = Math.floor(seconds / 60);
    $("place").textContent = position < 0 ? "—" :
      "position " + hex(position) + " · pattern " + hex(pattern) + " · row " + hex(row) + " · " +
      minutes + ":" + (seconds - minutes * 60).toFixed(1).padStart(4, "0");
  });
}

let placeAsked = false;
export function showPlace() {
  if (!page.playing) {
    showPlayhead(0);
    return;
  }
  const seconds = place();
  showPlayhead(seconds);
  if (!placeAsked) {
    placeAsked = true;
    showTime(seconds).then(() => { placeAsked = false; });
  }
  requestAnimationFrame(showPlace);
}
