// The piano roll: korvelplay's pages, drawn as they come into view, a
// click or a key playing from a time, and a line at the time playing.
import {$, page, clock} from "./state.js";
import {call} from "./core.js";
import {play} from "./audio.js";

// The roll's pages, as korvelplay draws them, one picture each under its
// heading. A page is drawn when it comes into view, so that a long song's
// roll never holds the sound; a click plays from the time under it, which
// each page's drawing states, and a line shows the time playing.
export async function showRoll(generation) {
  const {axes} = await call("roll");
  if (!page.song || generation !== page.generation || !axes) return;
  const box = $("roll");
  // The last song's pictures are let go with them.
  if (page.rollWatch) page.rollWatch.disconnect();
  for (const url of page.rollUrls) URL.revokeObjectURL(url);
  page.rollUrls = [];
  page.rollPages = [];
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
    img.alt = "The piano roll of " + page.file.name + (count > 1 ? ", page " + (index + 1) + " of " + count : "") +
              ": time across, pitch up, one colour per channel";
    img.addEventListener("click", (event) => {
      const x = event.offsetX * img.naturalWidth / img.clientWidth;
      const seconds = start + (x - left) / (scale || 1);
      if (scale > 0 && seconds >= start && seconds <= end) play(seconds);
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
    page.rollPages.push({left, scale, start, end, img, head, drawn: false});
  }
  box.replaceChildren(...figures);
  const shownPages = page.rollPages;
  const draw = async (index) => {
    const shown = shownPages[index];
    if (shown.drawn) return;
    shown.drawn = true;
    const {svg} = await call("rollPage", {index});
    if (generation !== page.generation || svg === undefined) return;
    shown.img.src = URL.createObjectURL(new Blob([svg], {type: "image/svg+xml"}));
    page.rollUrls.push(shown.img.src);
  };
  draw(0);
  page.rollWatch = new IntersectionObserver((entries) => {
    for (const entry of entries) if (entry.isIntersecting) draw(Number(entry.target.dataset.page));
  }, {root: box, rootMargin: "200px"});
  for (const figure of figures) page.rollWatch.observe(figure);
}

// The line on the roll at the time playing, in the pass the roll draws:
// after the first pass, the loop section again.
export function showPlayhead(seconds) {
  const once = page.seconds, loop = page.loopSeconds;
  const inPass = seconds < once || loop <= 0 ? seconds : once - loop + (seconds - once) % loop;
  for (const shown of page.rollPages || []) {
    const here = page.playing && inPass >= shown.start && inPass < shown.end && shown.img.naturalWidth > 0;
    shown.head.hidden = !here;
    if (here)
      shown.head.style.left = ((shown.left + (inPass - shown.start) * shown.scale) * shown.img.clientWidth /
                               shown.img.naturalWidth) + "px";
  }
}
