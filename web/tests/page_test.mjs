// The web page in Debian's chromium against the programs built in the
// tree: for every corpus module in both editions, the page's report and
// its three downloads equal what korvelplay and xm2korvel give; errors,
// a song source, the audio heard, the layout at two sizes, and the speed.
//   node page_test.mjs SITE NATIVE_BUILD CORPUS [SCREENSHOTS]
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import {chromium} from "playwright-core";

const [site, native, corpus, screenshots] = process.argv.slice(2).map((arg) => path.resolve(arg));
const korvelplay = path.join(native, "preview/korvelplay");
const xm2korvel = (edition) => path.join(native, "edition-" + edition, "xm2korvel");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "korvel-web-"));
let failures = 0;
const results = [];

async function check(name, body) {
  try {
    await body();
    results.push("ok   " + name);
  } catch (error) {
    failures++;
    results.push("FAIL " + name + "\n     " + String(error.message).split("\n").slice(0, 12).join("\n     "));
  }
}

// The programs, run where the module lies, so they name it as the page does.
function runIn(dir, program, args) {
  return spawnSync(program, args, {cwd: dir, encoding: "buffer", maxBuffer: 1 << 30});
}

// The requests the server has had, by path; while reachable is false it
// drops each one, as a network that is gone (the browser's offline mode
// leaves the service worker's own requests through).
const requests = new Map();
let reachable = true;

function serve(root) {
  const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css"};
  const server = http.createServer((request, response) => {
    if (!reachable) {
      request.socket.destroy();
      return;
    }
    const wanted = decodeURIComponent(new URL(request.url, "http://x").pathname);
    requests.set(wanted, (requests.get(wanted) || 0) + 1);
    const file = path.join(root, wanted.replace(/^\/$/, "/index.html"));
    if (!file.startsWith(root) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {"content-type": types[path.extname(file)] || "application/octet-stream"});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function chromiumPath() {
  for (const candidate of ["/usr/bin/chromium", "/usr/bin/chromium-browser"]) if (fs.existsSync(candidate)) return candidate;
  return execFileSync("sh", ["-c", "command -v chromium"], {encoding: "utf8"}).trim();
}

// An XM module of one 64-row pattern: rows holds, by row, the cells
// [channel, note, instrument] on it; samples holds each instrument's
// 8-bit sample, transposed by relativeNote. As FastTracker 2 saves one,
// cells unpacked.
function xmModule(rows, samples, channels = 2, relativeNote = 0) {
  const bytes = [];
  const u8 = (...values) => bytes.push(...values.map((v) => v & 0xff));
  const u16 = (v) => u8(v, v >> 8);
  const u32 = (v) => u8(v, v >> 8, v >> 16, v >> 24);
  const text = (string, size) => u8(...Array.from({length: size}, (_, i) => (i < string.length ? string.charCodeAt(i) : 0)));
  text("Extended Module: ", 17);
  text("made for a test", 20);
  u8(0x1a);
  text("korvel page test", 20);
  u16(0x0104);
  u32(276);
  u16(1), u16(0), u16(channels), u16(1), u16(samples.length), u16(1), u16(6), u16(125);
  text("", 256);
  const cells = [];
  for (let row = 0; row < 64; row++)
    for (let channel = 0; channel < channels; channel++) {
      const cell = (rows[row] || []).find(([c]) => c === channel);
      cells.push(cell ? cell[1] : 0, cell ? cell[2] : 0, 0, 0, 0);
    }
  u32(9), u8(0), u16(64), u16(cells.length);
  u8(...cells);
  for (const sample of samples) {
    u32(263);
    text("noise", 22);
    u8(0), u16(1), u32(40);
    text("", 263 - 33);
    u32(sample.length), u32(0), u32(0), u8(64, 0, 0, 128, relativeNote, 0);
    text("", 22);
    let last = 0;
    for (const value of sample) {
      u8(value - last);
      last = value;
    }
  }
  return Buffer.from(bytes);
}

// Noise from a fixed seed: the same module every run.
function noise(length, seed) {
  let state = seed;
  return Array.from({length}, () => {
    state = (state * 1103515245 + 12345) >>> 0;
    return (state >>> 16) & 0xff;
  });
}

const server = await serve(path.resolve(site));
const url = "http://127.0.0.1:" + server.address().port + "/";
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
});

try {
  const context = await browser.newContext({acceptDownloads: true, viewport: {width: 1280, height: 800}});
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  await page.goto(url);
  await page.waitForSelector("body[data-ready='1']");

  // Once the first visit's files are kept for use offline, each came over
  // the network once (the page itself and the worker's script aside, which
  // the browser asks for again), and no icon was asked for.
  await check("the first visit fetches each file once, and asks for no icon", async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    for (const [wanted, count] of requests)
      if (!["/", "/index.html", "/sw.js"].includes(wanted)) assert.equal(count, 1, `${wanted} fetched ${count} times`);
    assert.equal(requests.get("/favicon.ico"), undefined);
  });

  // The script joins the modules in the order web/CMakeLists.txt gives,
  // each after those it takes from: so none takes from a later one, and
  // none from another in a circle.
  await check("each of the page's modules imports only modules joined before it", async () => {
    const web = new URL("../", import.meta.url);
    const listed = fs.readFileSync(new URL("CMakeLists.txt", web), "utf8").match(/set\(page_modules ([^)]*)\)/);
    assert.ok(listed, "web/CMakeLists.txt names no page_modules");
    const order = listed[1].trim().split(/\s+/);
    assert.deepEqual([...order].sort(), fs.readdirSync(new URL("page/", web)).filter((f) => f.endsWith(".js")).sort());
    for (const [at, module] of order.entries()) {
      const text = fs.readFileSync(new URL("page/" + module, web), "utf8");
      for (const [, taken] of text.matchAll(/^import [^\n]* from "\.\/([^"]+)";$/gm))
        assert.ok(order.indexOf(taken) >= 0 && order.indexOf(taken) < at, `${module} imports ${taken}, joined after it`);
      assert.equal(text.match(/^import /gm)?.length ?? 0, [...text.matchAll(/^import [^\n]* from "\.\/[^"]+";$/gm)].length,
                   `${module} has an import the join does not drop`);
    }
  });

  const chooseEdition = (edition) => page.check(`input[name="edition"][value="${edition}"]`);
  // Picks a file and waits for the page to show its song or its error.
  async function pick(file, name = path.basename(file)) {
    await page.evaluate(() => { document.getElementById("status").textContent = ""; });
    await page.setInputFiles("#file", {name, mimeType: "application/octet-stream", buffer: fs.readFileSync(file)});
    // The status then is this file's: an answer still coming for the last
    // one (an edition chosen reopens it) is not shown once this one is taken.
    await page.waitForFunction((taken) => window.korvelInspect.fileName === taken &&
                                          document.getElementById("status").textContent.length > 0 &&
                                          !document.getElementById("status").textContent.endsWith("…"), name);
  }
  // Clicks a button that downloads a file, or with refusable, shows an
  // error instead (null then). Chromium drops a download asked for within
  // moments of the last one now and then (a user never clicks so fast), so
  // a click that brings neither is made again, three times at most.
  async function clickForDownload(button, refusable = false) {
    for (let attempt = 1; attempt <= 3; attempt++) {
      const download = page.waitForEvent("download", {timeout: 5000}).catch(() => null);
      await page.click(button);
      const refused = refusable
        ? page.waitForSelector("#error:not([hidden])", {timeout: 5000}).then(() => "refused").catch(() => null) : null;
      const first = await Promise.race(refused ? [download, refused] : [download]);
      if (first === "refused" || (first === null && refused && (await refused) === "refused")) return null;
      if (first) {
        if (attempt > 1) results.push(`note ${button} downloaded at the click number ${attempt}`);
        return first;
      }
    }
    throw new Error(`${button} gave no download in three clicks; the status says "${await page.textContent("#status")}"`);
  }
  async function take(button) {
    const download = await clickForDownload(button);
    return {name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())};
  }
  const shown = (id) => page.$eval("#" + id, (element) => (element.hidden ? null : element.textContent));

  const wavTimes = [];
  const modules = fs.readdirSync(corpus).filter((name) => name.endsWith(".xm")).sort();
  assert.ok(modules.length > 0, "no modules in " + corpus);
  // The tests of one song play the bundled tune, whose channels and length
  // they know, and the tests of an error a copy of it cut short.
  const tunes = fs.mkdtempSync(path.join(work, "t"));
  const tuneName = "ode_to_joy_a.xm", brokenName = "ode_to_joy_cut.xm";
  const bundled = fs.readFileSync(new URL("../../examples/" + tuneName, import.meta.url));
  fs.writeFileSync(path.join(tunes, tuneName), bundled);
  fs.writeFileSync(path.join(tunes, brokenName), bundled.subarray(0, 400));
  const tuneStem = tuneName.replace(/\.xm$/, "");
  for (const name of modules)
    for (const edition of ["a", "b"])
      await check(`${name}, edition ${edition}: the report and the downloads are the programs'`, async () => {
        const dir = fs.mkdtempSync(path.join(work, "m"));
        fs.copyFileSync(path.join(corpus, name), path.join(dir, name));
        const stem = name.replace(/\.xm$/, "");
        const report = runIn(dir, korvelplay, ["--edition", edition, name, "-o", stem + ".wav"]);
        await chooseEdition(edition);
        await pick(path.join(dir, name));
        if (report.status !== 0) {
          assert.equal(await shown("error"), report.stderr.toString());
          assert.equal(await shown("report-box"), null);
          assert.ok(await page.isDisabled("#get-wav"));
          return;
        }
        const stdout = report.stdout.toString();
        assert.equal(await page.textContent("#report"), stdout.slice(0, stdout.lastIndexOf("\nthe audio: ")));
        assert.equal(await shown("error"), null);
        const source = await take("#get-source");
        assert.equal(runIn(dir, xm2korvel(edition), [name]).status, 0);
        assert.equal(source.name, stem + ".asm");
        assert.ok(source.bytes.equals(fs.readFileSync(path.join(dir, stem + ".asm"))), "the song source differs");
        const wav = await take("#get-wav");
        wavTimes.push([await page.evaluate(() => window.korvelInspect.figures.wavMs), name]);
        assert.equal(wav.name, stem + ".wav");
        assert.ok(wav.bytes.equals(fs.readFileSync(path.join(dir, stem + ".wav"))), "the WAV differs");
        // A song the player cannot hold gives korvelplay's error in place of a tape.
        const download = await clickForDownload("#get-tape", true);
        const native = runIn(dir, korvelplay, ["--edition", edition, name, "--no-audio", "--tap", stem + ".tap"]);
        if (download === null) {
          assert.match(await shown("error"), /^korvelplay: error: /);
          assert.equal(await shown("error"), native.stderr.toString());
          return;
        }
        assert.equal(download.suggestedFilename(), stem + ".tap");
        assert.equal(native.status, 0, native.stderr.toString());
        assert.ok(fs.readFileSync(await download.path()).equals(fs.readFileSync(path.join(dir, stem + ".tap"))), "the tape differs");
        // The page says where the tape puts the song, as korvelplay does.
        const layout = native.stdout.toString().split("\n").find((line) => line.startsWith("tape layout: "));
        assert.ok(layout, "korvelplay named no tape layout");
        assert.equal(await page.textContent("#status"), `The tape is ${fs.statSync(path.join(dir, stem + ".tap")).size} bytes; ${layout}.`);
      });
  wavTimes.sort((a, b) => b[0] - a[0]);
  if (wavTimes.length) results.push(`note the longest WAV took ${wavTimes[0][0].toFixed(0)} ms to render in the page (${wavTimes[0][1]})`);

  const korvelarrange = path.join(native, "arranger/korvelarrange");
  const arrangeable = modules.filter((name) => ["theday.xm", "sv_ttt.xm", "milky.xm"].includes(name));
  for (const name of arrangeable)
    await check(`${name}: "Arrange for this edition" gives korvelarrange's module and report, and opens the module`, async () => {
      const dir = fs.mkdtempSync(path.join(work, "a"));
      fs.copyFileSync(path.join(corpus, name), path.join(dir, name));
      const stem = name.replace(/\.xm$/, "");
      for (const edition of ["a", "b"]) {
        await chooseEdition(edition);
        await pick(path.join(dir, name));
        assert.ok(!(await page.isDisabled("#arrange")), "the module cannot be arranged");
        await page.evaluate(() => { document.getElementById("status").textContent = ""; });
        await page.click("#arrange");
        await page.waitForFunction(() => document.getElementById("status").textContent.length > 0 &&
                                          !document.getElementById("status").textContent.endsWith("…"));
        const output = `${stem}_${edition}.xm`;
        const native = runIn(dir, korvelarrange, [name, "-o", output, "--edition", edition]);
        assert.equal(native.status, 0, native.stderr.toString());
        assert.equal(await shown("arrangement-box") !== null, true);
        assert.equal(await page.textContent("#arrangement"), native.stdout.toString());
        const module = await take("#get-arranged");
        assert.equal(module.name, output);
        assert.ok(module.bytes.equals(fs.readFileSync(path.join(dir, output))), "the arranged module differs");
        // The page now holds the arranged module, converted: its report is korvelplay's of it.
        const report = runIn(dir, korvelplay, ["--edition", edition, output, "--no-audio"]);
        assert.equal(await page.textContent("#report"), report.stdout.toString());
      }
    });

  await check("a song source shows korvelplay's report of it and downloads as itself, in its own edition", async () => {
    const dir = fs.mkdtempSync(path.join(work, "s"));
    fs.copyFileSync(path.join(tunes, tuneName), path.join(dir, tuneName));
    assert.equal(runIn(dir, xm2korvel("b"), [tuneName]).status, 0);
    const report = runIn(dir, korvelplay, [tuneStem + ".asm", "--no-audio"]);
    assert.equal(report.status, 0);
    await chooseEdition("a");
    await pick(path.join(dir, tuneStem + ".asm"));
    assert.equal(await page.textContent("#report"), report.stdout.toString());
    assert.match(await page.textContent("#status"), /a song source of edition B/);
    const source = await take("#get-source");
    assert.ok(source.bytes.equals(fs.readFileSync(path.join(dir, tuneStem + ".asm"))));
    // The edition chosen now stays, for the next module: it does not snap back.
    await chooseEdition("b");
    assert.ok(await page.isChecked('input[name="edition"][value="b"]'));
    assert.equal(await page.textContent("#report"), report.stdout.toString());
  });

  await check("changing the edition converts the module again at once", async () => {
    // After the song source, while which edition B was chosen.
    await pick(path.join(tunes, tuneName));
    assert.match(await page.textContent("#status"), /converted with edition B/);
    await chooseEdition("a");
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("edition A"));
    const report = runIn(tunes, korvelplay, ["--edition", "b", tuneName, "--no-audio"]);
    assert.equal(report.status, 0);
    assert.notEqual(await page.textContent("#report"), report.stdout.toString());
    await chooseEdition("b");
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("edition B"));
    assert.equal(await page.textContent("#report"), report.stdout.toString());
  });

  await check("a file of another kind, then a damaged module, show a clear error; the page goes on working", async () => {
    const other = path.join(work, "picture.png");
    fs.writeFileSync(other, Buffer.from("89504e470d0a1a0a0000000d49484452", "hex"));
    const expected = runIn(work, korvelplay, ["picture.png", "--no-audio"]);
    assert.notEqual(expected.status, 0);
    await pick(other);
    assert.equal(await shown("error"), expected.stderr.toString());
    assert.ok(await page.isDisabled("#play"));
    const empty = path.join(work, "empty.asm");
    fs.writeFileSync(empty, "");
    await pick(empty);
    assert.equal(await shown("error"), runIn(work, korvelplay, ["empty.asm", "--no-audio"]).stderr.toString());
    await chooseEdition("a");
    await pick(path.join(tunes, brokenName));
    assert.equal(await shown("error"), runIn(tunes, korvelplay, ["--edition", "a", brokenName, "--no-audio"]).stderr.toString());
    await pick(path.join(tunes, tuneName));
    assert.equal(await shown("error"), null);
    assert.ok(!(await page.isDisabled("#play")));
  });

  await check("a dropped module plays at once; the first seconds heard are the WAV's; space stops it", async () => {
    await chooseEdition("a");
    const bytes = [...fs.readFileSync(path.join(tunes, tuneName))];
    await page.evaluate(([data, name]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], name));
      document.getElementById("drop").dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }, [bytes, tuneName]);
    await page.waitForFunction(() => window.korvelInspect.heardCount >= 2 * 44100, null, {timeout: 10000});
    const heard = await page.evaluate(() => window.korvelInspect.heard(2 * 44100).map((f) => Math.round(f * 32768)));
    const dir = fs.mkdtempSync(path.join(work, "p"));
    fs.copyFileSync(path.join(tunes, tuneName), path.join(dir, tuneName));
    assert.equal(runIn(dir, korvelplay, ["--edition", "a", tuneName]).status, 0);
    const wav = fs.readFileSync(path.join(dir, tuneStem + ".wav"));
    const samples = Array.from({length: heard.length}, (_, i) => wav.readInt16LE(44 + 2 * i));
    assert.ok(samples.some((s) => s !== 0), "the native render is silent");
    assert.deepEqual(heard, samples);
    assert.match(await page.textContent("#place"), /^position [0-9a-f]{2} · pattern [0-9a-f]{2} · row [0-9a-f]{2} · 0:0/);
    assert.equal(await page.textContent("#play"), "Stop");
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press("Space");
    assert.equal(await page.textContent("#play"), "Play");
    const figures = await page.evaluate(() => window.korvelInspect.figures);
    results.push(`note first sound ${figures.firstSoundMs.toFixed(0)} ms after the drop; ${tuneName} converted in ${figures.convertMs.toFixed(1)} ms`);
  });

  await check("space plays a chosen file without the file dialog; of two files dropped the module is taken, and said so; " +
              "an edition switch plays on from the place", async () => {
    let dialogs = 0;
    page.on("filechooser", () => dialogs++);
    await chooseEdition("a");
    await page.focus("#file");  // as a click on "choose a file" leaves it
    await pick(path.join(tunes, tuneName));  // chosen through the file input, and playing
    await page.keyboard.press("Space");
    assert.equal(await page.textContent("#play"), "Play");
    await page.keyboard.press("Space");
    assert.equal(await page.textContent("#play"), "Stop");
    assert.equal(dialogs, 0);
    // A picture first, then the module.
    await page.evaluate(([data, name]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], "cover.png"));
      transfer.items.add(new File([new Uint8Array(data)], name));
      document.getElementById("drop").dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));
    }, [[...fs.readFileSync(path.join(tunes, tuneName))], tuneName]);
    await page.waitForFunction((name) => document.getElementById("status").textContent.startsWith(name), tuneName);
    assert.match(await page.textContent("#status"), /2 files came: this one was taken/);
    // Some seconds in, edition B goes on from there, not from 0:00.
    const seconds = () => page.evaluate(() => window.korvelInspect.from + window.korvelInspect.audioTime - window.korvelInspect.startTime);
    await page.waitForFunction(() => window.korvelInspect.audioTime - window.korvelInspect.startTime > 2);
    const before = await seconds();
    await chooseEdition("b");
    await page.waitForFunction(() => document.getElementById("status").textContent.includes("edition B"));
    assert.equal(await page.textContent("#play"), "Stop");
    assert.ok(await page.evaluate(() => window.korvelInspect.from) >= before, "the switch started again from the start");
    await page.click("#play");
  });

  await check("a long song's roll is drawn as it comes into view, its keys seek and a line shows the time; " +
              "a WAV too large for the page is refused before it is rendered, and the page goes on", async () => {
    // 55 minutes: ten positions of 64 rows of 5.1 s.
    let long = "module\n.loop\n" + "\tdw .p00\n".repeat(10) + "\tdw 0\n\tdw .loop\n.p00\n\tdw #ffff\n";
    long += "\tdb     #18,#00,#00,#00,#00,#00,#00,#00\n".repeat(64) + "\tdb #ff\n";
    fs.writeFileSync(path.join(work, "long.asm"), long);
    await pick(path.join(work, "long.asm"));
    await page.click("#play");
    // Its roll is drawn a page at a time, as each comes into view.
    await page.waitForSelector("#roll img[src]");
    const pages = await page.$$eval("#roll figure", (figures) => figures.length);
    assert.ok(pages > 20, pages + " pages");
    assert.ok(await page.$$eval("#roll img[src]", (drawn) => drawn.length) < pages);
    await page.$eval("#roll figure:last-child", (figure) => figure.scrollIntoView());
    await page.waitForSelector("#roll figure:last-child img[src]");
    // The keys seek, and a line shows the time playing.
    await page.focus("#roll");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    // The second press seeks from the time sounding then, moments after 5 s.
    const seeked = await page.evaluate(() => window.korvelInspect.from);
    assert.ok(seeked >= 10 && seeked < 11, "the keys seeked to " + seeked);
    await page.$eval("#roll figure:first-child", (figure) => figure.scrollIntoView());
    await page.waitForSelector("#roll figure:first-child .playhead:not([hidden])");
    await page.keyboard.press("Home");
    assert.equal(await page.evaluate(() => window.korvelInspect.from), 0);
    await page.click("#play");
    await page.click("#get-wav");
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("The WAV would take"));
    await pick(path.join(tunes, tuneName));
    await page.click("#play");
    const wav = await take("#get-wav");
    assert.equal(wav.name, tuneStem + ".wav");
  });

  await check("solo and mute change what is heard as korvelplay's --solo and --mute do, the drums too", async () => {
    const dir = fs.mkdtempSync(path.join(work, "c"));
    fs.copyFileSync(path.join(tunes, tuneName), path.join(dir, tuneName));
    const firstSeconds = (file) => {
      const wav = fs.readFileSync(file);
      return Array.from({length: 2 * 44100}, (_, i) => wav.readInt16LE(44 + 2 * i));
    };
    for (const [args, file] of [[[], tuneStem + ".wav"], [["--solo", "1"], "alone.wav"], [["--mute", "drums"], "nodrums.wav"]])
      assert.equal(runIn(dir, korvelplay, ["--edition", "a", tuneName, "-o", file, ...args]).status, 0);
    assert.notDeepEqual(firstSeconds(path.join(dir, "alone.wav")), firstSeconds(path.join(dir, "nodrums.wav")));
    await chooseEdition("a");
    await pick(path.join(dir, tuneName));
    await page.click("#play");  // stops the play the pick started
    // Home plays from the start, whose first seconds the page keeps.
    const heardNow = async () => {
      await page.focus("#roll");
      await page.keyboard.press("Home");
      await page.waitForFunction(() => window.korvelInspect.heardCount >= 2 * 44100, null, {timeout: 10000});
      const heard = await page.evaluate(() => window.korvelInspect.heard(2 * 44100).map((f) => Math.round(f * 32768)));
      await page.click("#play");
      return heard;
    };
    await page.click("#s1");
    assert.deepEqual(await heardNow(), firstSeconds(path.join(dir, "alone.wav")));
    // Muting channels 2 to 8 and the drums with the solo off is the same.
    await page.click("#s1");
    const others = ["m2", "m3", "m4", "m5", "m6", "m7", "m8", "mdrums"];
    for (const id of others) await page.click("#" + id);
    assert.deepEqual(await heardNow(), firstSeconds(path.join(dir, "alone.wav")));
    for (const id of others) await page.click("#" + id);
    await page.click("#mdrums");
    assert.deepEqual(await heardNow(), firstSeconds(path.join(dir, "nodrums.wav")));
    const wav = await take("#get-wav");
    assert.ok(wav.bytes.equals(fs.readFileSync(path.join(dir, tuneStem + ".wav"))), "the WAV lost channels");
    await page.click("#mdrums");
  });

  await check("a click on the roll plays from there", async () => {
    await page.waitForSelector("#roll img[src]");
    const box = await page.$eval("#roll img", (img) => {
      img.scrollIntoView({block: "start"});  // as a musician scrolls to it
      const r = img.getBoundingClientRect();
      return {x: r.x, y: r.y, h: r.height};
    });
    // Inside the roll's box, which scrolls a tall drawing: near its top, a
    // few seconds into the plot (64 pixels of names, then the time).
    await page.mouse.click(box.x + 64 + 300, box.y + Math.min(box.h / 2, 120));
    // The place shown moves past the start once the click is heard.
    await page.waitForFunction(() => document.querySelector("#play").textContent === "Stop" &&
      !/· 0:00\./.test(document.querySelector("#place").textContent), null, {timeout: 10000});
    await page.click("#play");
  });

  // A song source of one pattern of 64 rows, played again and again: rows
  // maps a row to its bytes, the others silent.
  const songSource = (tempo, rows = {}) =>
    "module\n.loop\n\tdw .p00\n\tdw 0\n\tdw .loop\n.p00\n\tdw " + tempo + "\n" +
    Array.from({length: 64}, (_, row) => "\tdb " + (rows[row] || "    #00,#00,#00,#00,#00,#00,#00,#00") + "\n").join("") +
    "\tdb #ff\n";
  const coreMemory = () => page.evaluate(() => window.korvelInspect.coreMemory());
  const heardSeconds = async (seconds) => {
    await page.waitForFunction((count) => window.korvelInspect.heardCount >= count, seconds * 44100, {timeout: 20000});
    return page.evaluate((count) => window.korvelInspect.heard(count).map((f) => Math.round(f * 32768)),
                         seconds * 44100);
  };
  const wavSamples = (file, count) => {
    const wav = fs.readFileSync(file);
    return Array.from({length: count}, (_, i) => wav.readInt16LE(44 + 2 * i));
  };

  await check("a silent song and a song of one drum play as korvelplay renders them, the core's memory flat; " +
              "the next song plays and shows its own roll", async () => {
    const dir = fs.mkdtempSync(path.join(work, "q"));
    // 5 minutes of nothing; and one drum hit, then 7 s of nothing.
    const songs = {"silent.asm": songSource("#ffff"), "one_drum.asm": songSource("#06f7", {0: "#f0,#00,#00,#00,#00,#00,#00,#00,#00"})};
    for (const [name, text] of Object.entries(songs)) {
      fs.writeFileSync(path.join(dir, name), text);
      assert.equal(runIn(dir, korvelplay, [name, "-o", name.replace(".asm", ".wav")]).status, 0);
      const before = await coreMemory();
      await pick(path.join(dir, name));  // and it plays
      const heard = await heardSeconds(3);
      const expected = wavSamples(path.join(dir, name.replace(".asm", ".wav")), heard.length);
      assert.equal(expected.some((sample) => sample !== 0), name === "one_drum.asm");
      assert.deepEqual(heard, expected);
      // Far into the thousand loops, and back to the start.
      await page.focus("#roll");
      for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowRight");
      await page.keyboard.press("Home");
      assert.deepEqual(await heardSeconds(3), expected);
      await page.click("#play");
      const after = await coreMemory();
      results.push(`note ${name}: the core's memory ${(before / 2 ** 20).toFixed(0)} MiB before it played, ${(after / 2 ** 20).toFixed(0)} MiB after`);
      assert.ok(after - before <= 16 * 2 ** 20, `the core grew from ${before} to ${after} bytes`);
    }
    await pick(path.join(tunes, tuneName));
    assert.equal(await page.textContent("#report"), runIn(tunes, korvelplay, ["--edition", "a", tuneName, "--no-audio"]).stdout.toString());
    await page.waitForSelector("#roll img[src]");
    assert.match(await page.$eval("#roll img", (img) => img.alt), new RegExp("^The piano roll of " + tuneName));
    assert.equal(runIn(tunes, korvelplay, ["--edition", "a", tuneName, "-o", path.join(dir, "tune.wav")]).status, 0);
    assert.deepEqual(await heardSeconds(2), wavSamples(path.join(dir, "tune.wav"), 2 * 44100));
    await page.click("#play");
  });

  await check("the page answers while the core arranges", async () => {
    // Six long noisy samples, each played once high, for the arranger to classify.
    const samples = Array.from({length: 6}, (_, i) => noise(48000, i + 1));
    const noisy = path.join(work, "noisy.xm");
    fs.writeFileSync(noisy, xmModule(Object.fromEntries(samples.map((_, i) => [i * 8, [[0, 96, i + 1]]])), samples, 8, 24));
    await chooseEdition("a");
    await pick(noisy);
    // The page's own tasks, one after another: those that run before the
    // arrangement's answer is shown ran while the core worked. With the core
    // on the page's thread, none could: the click's task would hold it.
    const finished = String(/^noisy(_a)?\.xm(,| could not| is a module)/);
    await page.evaluate((finishedText) => {
      const finished = new RegExp(finishedText.slice(1, -1));
      const tasks = window.korvelTasks = {during: 0, clicked: false, stopped: false};
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        if (tasks.clicked && !finished.test(document.getElementById("status").textContent)) tasks.during++;
        if (!tasks.stopped) channel.port2.postMessage(0);
      };
      document.getElementById("arrange").addEventListener("click", () => { tasks.clicked = true; }, {once: true});
      channel.port2.postMessage(0);
    }, finished);
    await page.evaluate(() => { document.getElementById("status").textContent = ""; });
    await page.click("#arrange");
    await page.waitForFunction(() => /^noisy(_a)?\.xm(,| could not| is a module)/.test(document.getElementById("status").textContent), null, {timeout: 120000});
    const during = await page.evaluate(() => {
      window.korvelTasks.stopped = true;
      return window.korvelTasks.during;
    });
    results.push(`note the page ran ${during} tasks of its own while the core arranged noisy.xm`);
    assert.ok(during > 0, "the page did nothing while the core arranged");
    assert.equal(await shown("error"), null);
  });

  await check("a core that runs out of memory says so as korvelplay does, keeps nothing of the song, and goes on", async () => {
    await chooseEdition("a");
    await pick(path.join(tunes, tuneName));
    await page.click("#play");
    // All the core's memory taken, but room for the file the page hands it.
    await page.evaluate(() => window.korvelInspect.holdCoreMemory(true, 16384));
    try {
      await pick(path.join(tunes, tuneName));
      assert.equal(await shown("error"), "korvelplay: error: out of memory\n");
      assert.equal(await page.textContent("#status"), "korvelplay: error: out of memory");
      assert.ok(await page.isDisabled("#play"));
      assert.equal(await shown("report-box"), null);
    } finally {
      await page.evaluate(() => window.korvelInspect.holdCoreMemory(false));
    }
    await pick(path.join(tunes, tuneName));
    assert.equal(await shown("error"), null);
    assert.equal(await page.textContent("#report"), runIn(tunes, korvelplay, ["--edition", "a", tuneName, "--no-audio"]).stdout.toString());
  });

  await check("space opens the focused file control; the status says what the last download did; " +
              "Play goes on from the place Stop shows", async () => {
    await page.focus("#file");
    const chooser = page.waitForEvent("filechooser", {timeout: 5000});
    await page.keyboard.press("Space");
    await chooser;
    // A song too large for a tape: its WAV, then its tape, refused.
    const patterns = 90;
    let large = "module\n.loop\n" + Array.from({length: patterns}, (_, p) => `\tdw .p${p}\n`).join("") + "\tdw 0\n\tdw .loop\n";
    for (let p = 0; p < patterns; p++) {
      large += `.p${p}\n\tdw #0180\n`;
      for (let row = 0; row < 64; row++)
        large += "\tdb     " + Array.from({length: 8}, (_, c) => "#" + (0x10 + (p * 7 + row * 3 + c * 5) % 0x30).toString(16)).join(",") + "\n";
      large += "\tdb #ff\n";
    }
    fs.writeFileSync(path.join(work, "large.asm"), large);
    await pick(path.join(work, "large.asm"));
    await page.click("#play");
    await take("#get-wav");
    assert.match(await page.textContent("#status"), /^The WAV is /);
    assert.equal(await clickForDownload("#get-tape", true), null);
    assert.equal(await shown("error"), runIn(work, korvelplay, ["large.asm", "--no-audio", "--tap", "large.tap"]).stderr.toString());
    assert.equal(await page.textContent("#status"), "No tape was made: the error above says why.");
    // Stopped some seconds in, the place stays; Play goes on from it.
    await page.click("#play");
    await page.waitForFunction(() => window.korvelInspect.audioTime - window.korvelInspect.startTime > 1.5);
    await page.click("#play");
    const stoppedAt = await page.evaluate(() => window.korvelInspect.from);
    // The place shown, in seconds, as "· M:SS.S" ends it.
    const shownAt = () => page.$eval("#place", (place) => {
      const [, minutes, seconds] = place.textContent.match(/ (\d+):(\d+\.\d)$/) || [];
      return minutes === undefined ? null : Number(minutes) * 60 + Number(seconds);
    });
    await page.waitForFunction((at) => {
      const [, minutes, seconds] = document.getElementById("place").textContent.match(/ (\d+):(\d+\.\d)$/) || [];
      return minutes !== undefined && Math.abs(Number(minutes) * 60 + Number(seconds) - at) < 0.06;
    }, stoppedAt);
    assert.ok(stoppedAt > 1.5);
    await page.click("#play");
    assert.equal(await page.evaluate(() => window.korvelInspect.from), stoppedAt);
    await page.waitForFunction(() => window.korvelInspect.audioTime > window.korvelInspect.startTime);
    await page.waitForFunction((at) => window.korvelInspect.startTime < Infinity, stoppedAt);
    assert.ok((await shownAt()) >= stoppedAt - 0.06, "Play started elsewhere");
    await page.click("#play");
  });

  // The times are reported, not held to a bound: a busy machine is no fault.
  await check("the largest module converts in the page as in korvelplay's process", async () => {
    const largest = modules.map((name) => path.join(corpus, name)).sort((a, b) => fs.statSync(b).size - fs.statSync(a).size)
      .find((file) => runIn(corpus, korvelplay, ["--edition", "a", path.basename(file), "--no-audio"]).status === 0);
    await chooseEdition("a");
    await pick(largest);
    // Alternately, so that a busy machine slows both alike; the best of three each.
    let nativeMs = Infinity, pageMs = Infinity;
    for (let i = 0; i < 3; i++) {
      const timed = runIn(corpus, path.join(native, "tests/module_report_time"), [path.basename(largest), "a", "50"]);
      assert.equal(timed.status, 0, timed.stderr.toString());
      nativeMs = Math.min(nativeMs, Number(timed.stdout.toString()));
      pageMs = Math.min(pageMs, await page.evaluate(() => window.korvelInspect.timeConversion(50)));
    }
    results.push(`note ${path.basename(largest)}: converted with its report in ${pageMs.toFixed(2)} ms in the page, ${nativeMs.toFixed(2)} ms in korvelplay's process (${(pageMs / nativeMs).toFixed(2)} times)`);
  });

  await check("the page's first load is under 500 KB compressed", async () => {
    const total = fs.readdirSync(site).reduce((sum, file) => sum + zlib.gzipSync(fs.readFileSync(path.join(site, file)), {level: 9}).length, 0);
    results.push(`note the page's files: ${(total / 1024).toFixed(0)} KiB with gzip -9`);
    assert.ok(total < 500 * 1024, total + " bytes");
  });

  for (const [label, width, height] of [["desktop", 1280, 800], ["phone", 390, 844]])
    await check(`at ${width} × ${height} the controls are in view and do not overlap`, async () => {
      await page.setViewportSize({width, height});
      await pick(path.join(tunes, tuneName));
      const boxes = await page.evaluate(() =>
        ["drop", "edition", "play", "place", "get-source", "get-wav", "get-tape", "arrange", "m1", "s1", "m8", "s8"].map((id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return {id, left: r.left, top: r.top, right: r.right, bottom: r.bottom};
        }));
      for (const box of boxes) {
        assert.ok(box.left >= 0 && box.right <= width && box.bottom <= height, `${box.id} is out of view: ${JSON.stringify(box)}`);
        if (box.id !== "place") assert.ok(box.right - box.left >= 24 && box.bottom - box.top >= 24, `${box.id} is too small`);
      }
      for (let i = 0; i < boxes.length; i++)
        for (let j = i + 1; j < boxes.length; j++) {
          const a = boxes[i], b = boxes[j];
          const apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
          assert.ok(apart, `${a.id} overlaps ${b.id}`);
        }
      const scrolls = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
      assert.ok(!scrolls, "the page scrolls sideways");
      if (screenshots) await page.screenshot({path: path.join(screenshots, `web-${label}.png`)});
    });

  await check("once loaded, the page works offline", async () => {
    await page.evaluate(() => Promise.race([navigator.serviceWorker.ready,
      new Promise((_, refuse) => setTimeout(() => refuse(new Error("no service worker is ready")), 5000))]));
    await context.setOffline(true);
    reachable = false;
    try {
      // With a query, too, as a link that tracks its clicks gives the address.
      await page.goto(url + "index.html?x=1");
      await page.waitForSelector("body[data-ready='1']");
      await chooseEdition("a");
      await pick(path.join(tunes, tuneName));
      const report = runIn(tunes, korvelplay, ["--edition", "a", tuneName, "--no-audio"]);
      assert.equal(await page.textContent("#report"), report.stdout.toString());
    } finally {
      reachable = true;
      await context.setOffline(false);
    }
  });

  await check("opened from a file, with no server, the page converts and plays", async () => {
    const local = await context.newPage();
    local.on("pageerror", (error) => pageErrors.push(String(error)));
    await local.goto("file://" + path.join(path.resolve(site), "index.html"));
    await local.waitForSelector("body[data-ready='1']");
    await local.check('input[name="edition"][value="a"]');
    await local.setInputFiles("#file", path.join(tunes, tuneName));
    await local.waitForFunction(() => document.getElementById("report").textContent.length > 0);
    const report = runIn(tunes, korvelplay, ["--edition", "a", tuneName, "--no-audio"]);
    assert.equal(await local.textContent("#report"), report.stdout.toString());
    await local.close();
  });

  await check("no errors in the page", async () => assert.deepEqual(pageErrors, []));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, {recursive: true, force: true});
}

console.log(results.join("\n"));
console.log(failures === 0 ? "web page: all passed" : `web page: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
