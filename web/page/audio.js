// The sound: the core's renderer in blocks scheduled ahead on the audio
// clock, and the place in the song that is sounding, shown, and announced
// each frame to the parts that listen (main.js says which).
import {$, rate, hex, announce} from "./common.js";
import {call, hasSong, generationOf} from "./core.js";

const aheadSeconds = 0.5;   // audio scheduled ahead of the clock
const firstBlock = 1024;    // small, for a quick start
const block = 8192;
const keptSeconds = 5;      // the first seconds heard, kept for the tests

// The sound as the page holds it, of the song the core holds: main.js
// makes it, and these functions alone change it.
export function newSound(core) {
  return {
    core,
    audio: null,
    playing: false,
    startTime: 0, from: 0, frames: 0, timer: 0,
    asking: false, ending: false,
    sources: [],
    playback: 0,       // counts the plays and stops: a block for an earlier play is not heard
    droppedAt: 0,      // when the file to play was taken, until its first sound
    firstSoundMs: undefined,
    heard: null, heardCount: 0,  // the first seconds heard, for the tests and the curious
    shownAsked: 0,     // the places asked for: a place asked for later is shown in the earlier one's stead
    placeAsked: false,
    listeners: {},     // "place": the time sounding, each frame, then null once stopped
  };
}

export function audioContext(sound) {
  if (!sound.audio) sound.audio = new AudioContext({sampleRate: rate, latencyHint: "interactive"});
  if (sound.audio.state === "suspended") sound.audio.resume();
  return sound.audio;
}

// The first sound of the file taken now is timed from now.
export function timeFromTaking(sound) { sound.droppedAt = performance.now(); }

export const isPlaying = (sound) => sound.playing;

// A song opened: played from the time it says, if any.
export function songOpened(sound, song) {
  if (song.from !== null) play(sound, song.from);
}

// The song let go: silent, and the place back at the start.
export function songClosed(sound) {
  stop(sound);
  sound.from = 0;
}

// Plays from a time in the song. The first block sets the audio clock's
// start, whenever the core gives it; until then the place is the start.
export function play(sound, from) {
  stop(sound);
  if (!hasSong(sound.core)) return;
  audioContext(sound);
  sound.playback++;
  call(sound.core, "play", {rate, skip: Math.round(from * rate)});
  sound.from = from;
  sound.frames = 0;
  sound.startTime = Infinity;
  sound.asking = sound.ending = false;
  sound.playing = true;
  if (from === 0) {
    sound.heard = new Float32Array(keptSeconds * rate);
    sound.heardCount = 0;
  }
  $("play").textContent = "Stop";
  schedule(sound);
  sound.timer = setInterval(() => schedule(sound), 50);
  requestAnimationFrame(() => showPlace(sound));
}

// Play goes on from the place shown, where it stopped; Stop stops.
export function playOrStop(sound) {
  if (sound.playing) stop(sound);
  else play(sound, sound.from);
}

// Asks for the next block while less than aheadSeconds is scheduled, one
// block at a time.
function schedule(sound) {
  if (!sound.playing || sound.asking || sound.ending) return;
  const audio = sound.audio;
  if (sound.frames > 0 && sound.startTime + sound.frames / rate - audio.currentTime >= aheadSeconds) return;
  sound.asking = true;
  const playback = sound.playback;
  call(sound.core, "render", {count: sound.frames === 0 ? firstBlock : block}).then(({samples}) => {
    if (playback !== sound.playback || !sound.playing) return;
    sound.asking = false;
    if (!samples || samples.length === 0) {
      sound.ending = true;
      return;
    }
    const count = samples.length;
    if (sound.frames === 0) sound.startTime = Math.ceil((audio.currentTime + 0.02) * rate) / rate;
    const buffer = audio.createBuffer(1, count, rate);
    buffer.copyToChannel(samples, 0);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    const when = sound.startTime + sound.frames / rate;
    source.start(when);
    sound.sources.push(source);
    // At the song's end, the next Play starts it again.
    source.onended = () => {
      sound.sources = sound.sources.filter((s) => s !== source);
      if (sound.playing && sound.ending && sound.sources.length === 0) {
        stop(sound);
        sound.from = 0;
      }
    };
    if (sound.frames === 0 && sound.droppedAt) {
      sound.firstSoundMs = performance.now() - sound.droppedAt + (when - audio.currentTime) * 1000;
      sound.droppedAt = 0;
    }
    if (sound.from === 0 && sound.heard && sound.heardCount < sound.heard.length) {
      const kept = Math.min(count, sound.heard.length - sound.heardCount);
      sound.heard.set(samples.subarray(0, kept), sound.heardCount);
      sound.heardCount += kept;
    }
    sound.frames += count;
    schedule(sound);
  });
}

// Stops the sound; the place stays at the time stopped, and Play goes on
// from there.
export function stop(sound) {
  if (!sound.playing) return;
  sound.from = place(sound);
  sound.playing = false;
  sound.playback++;
  clearInterval(sound.timer);
  for (const source of sound.sources) source.stop();
  sound.sources = [];
  $("play").textContent = "Play";
  showTime(sound, sound.from);
}

// The time in the song that is sounding now, or where it stopped.
export function place(sound) {
  return sound.playing ? sound.from + Math.max(0, sound.audio.currentTime - sound.startTime) : sound.from;
}

// Shows the place at a time, once the core says where that is; a place
// asked for later is shown in its stead.
function showTime(sound, seconds) {
  const asked = ++sound.shownAsked, generation = generationOf(sound.core);
  return call(sound.core, "place", {seconds}).then(({place}) => {
    if (asked !== sound.shownAsked || generation !== generationOf(sound.core) || !place) return;
    const [position, pattern, row] = place;
    const minutes = Math.floor(seconds / 60);
    $("place").textContent = position < 0 ? "—" :
      "position " + hex(position) + " · pattern " + hex(pattern) + " · row " + hex(row) + " · " +
      minutes + ":" + (seconds - minutes * 60).toFixed(1).padStart(4, "0");
  });
}

// Each frame while playing: the place announced, and shown as the core
// says it, one question at a time.
function showPlace(sound) {
  if (!sound.playing) {
    announce(sound, "place", null);
    return;
  }
  const seconds = place(sound);
  announce(sound, "place", seconds);
  if (!sound.placeAsked) {
    sound.placeAsked = true;
    showTime(sound, seconds).then(() => { sound.placeAsked = false; });
  }
  requestAnimationFrame(() => showPlace(sound));
}
