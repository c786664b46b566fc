// The piano roll: korvelplay's pages, drawn as they come into view, a
// click playing from a time, and a line at the time sounding.
import {$, clock} from "./common.js";
import {call, hasSong, generationOf} from "./core.js";
import {play} from "./audio.js";

// The roll as the page shows it: main.js makes it, and these functions
// alone change it.
export function newRoll(core, sound) {
  return {
    core, sound,
    pages: [],         // each page's time axis, picture and line
    urls: [],          // the pictures shown, to be let go with them
    watch: null,       // draws each page as it comes into view
    seconds: 0, loopSeconds: 0,  // the song's length once through, and its loop's
  };
}

// A song opened: its lengths, for the line, then its roll.
export function rollOpened(roll, song) {
  roll.seconds = song.seconds;
  roll.loopSeconds = song.loopSeconds;
  showRoll(roll, song);
}

// The song let go: no more of its pages are drawn.
export function rollClosed(roll) {
  if (roll.watch) roll.watch.disconnect();
}

// The roll's pages, as korvelplay draws them, one picture each under its
// heading. A page is drawn when it comes into view, so that a long song's
// roll never holds the sound; a click plays from the time under it, which
// each page's drawing states, and a line shows the time playing.
async function showRoll(roll, {generation, name}) {
  const {axes} = await call(roll.core, "roll");
  if (!hasSong(roll.core) || generation !== generationOf(roll.core) || !axes) return;
  const box = $("roll");
  // The last song's pictures are let go with them.
  if (roll.watch) roll.watch.disconnect();
  for (const url of roll.urls) URL.revokeObjectURL(url);
  roll.urls = [];
  roll.pages = [];
  const count = axes.length;
  const figures = [];
  for (let index = 0; index < count; ++index) {
    // The page's time axis, as the core gives it and the picture states it.
    const [left, scale, start, end] = axes[index];
    const figure = document.createElement("figure");
    figure.className = "roll-page";
    const caption = document.createElement("figcaption");
    caption.textContent = "page " + (index + 1) + " of " + count + ": " + clock(start) + " to " + clock(end);
    const img = new Image();
    img.alt = "The piano roll of " + name + (count > 1 ? ", page " + (index + 1) + " of " + count : "") +
              ": time across, pitch up, one colour per channel";
    img.addEventListener("click", (event) => {
      const x = event.offsetX * img.naturalWidth / img.clientWidth;
      const seconds = start + (x - left) / (scale || 1);
      if (scale > 0 && seconds >= start && seconds <= end) play(roll.sound, seconds);
    });
    const head = document.createElement("div");
    head.className = "playhead";
    head.hidden = true;
    const drawing = document.createElement("div");
    drawing.className = "drawing";
    drawing.append(img, head);
    figure.append(caption, drawing);
    figure.dataset.page = String(index);
    figures.push(figure);
    roll.pages.push({left, scale, start, end, img, head, drawn: false});
  }
  box.replaceChildren(...figures);
  const shownPages = roll.pages;
  const draw = async (index) => {
    const shown = shownPages[index];
    if (shown.drawn) return;
    shown.drawn = true;
    const {svg} = await call(roll.core, "rollPage", {index});
    if (generation !== generationOf(roll.core) || svg === undefined) return;
    shown.img.src = URL.createObjectURL(new Blob([svg], {type: "image/svg+xml"}));
    roll.urls.push(shown.img.src);
  };
  draw(0);
  roll.watch = new IntersectionObserver((entries) => {
    for (const entry of entries) if (entry.isIntersecting) draw(Number(entry.target.dataset.page));
  }, {root: box, rootMargin: "200px"});
  for (const figure of figures) roll.watch.observe(figure);
}

// The line on the roll at the time sounding, or none once stopped (null),
// in the pass the roll draws: after the first pass, the loop section again.
export function showPlayhead(roll, seconds) {
  const once = roll.seconds, loop = roll.loopSeconds;
  const inPass = seconds === null || seconds < once || loop <= 0 ? seconds : once - loop + (seconds - once) % loop;
  for (const shown of roll.pages) {
    const here = inPass !== null && inPass >= shown.start && inPass < shown.end && shown.img.naturalWidth > 0;
    shown.head.hidden = !here;
    if (here)
      shown.head.style.left = ((shown.left + (inPass - shown.start) * shown.scale) * shown.img.clientWidth /
                               shown.img.naturalWidth) + "px";
  }
}
