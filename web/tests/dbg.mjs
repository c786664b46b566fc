import {chromium} from "playwright-core";
import http from "node:http"; import fs from "node:fs"; import path from "node:path"; import os from "node:os";
const root = "/work/main/build/web/web/site";
const server = http.createServer((q, r) => { const f = path.join(root, q.url === "/" ? "index.html" : q.url); if (!fs.existsSync(f)) { r.writeHead(404).end(); return; } r.writeHead(200, {"content-type": f.endsWith(".js") ? "text/javascript" : f.endsWith(".css") ? "text/css" : "text/html"}); r.end(fs.readFileSync(f)); });
await new Promise((ok) => server.listen(8130, ok));
const b = await chromium.launch({executablePath: "/usr/bin/chromium", args: ["--autoplay-policy=no-user-gesture-required"]});
const ctx = await b.newContext({acceptDownloads: true});
const p = await ctx.newPage();
let events = 0, expected = 0; p.on("download", (d) => { events++; });
await p.goto("http://127.0.0.1:8130/"); await p.waitForSelector("body[data-ready='1']");
for (let round = 0; round < 4; round++)
for (const [file, ed] of [["ode_to_joy_a.xm","a"],["ode_to_joy_a.xm","b"],["ode_to_joy_b.xm","a"],["ode_to_joy_b.xm","b"]]) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "d")); fs.copyFileSync("/tmp/standin/" + file, path.join(dir, file));
  await p.check(`input[name="edition"][value="${ed}"]`);
  await p.evaluate(() => { document.getElementById("status").textContent = ""; });
  await p.setInputFiles("#file", path.join(dir, file));
  await p.waitForFunction(() => document.getElementById("status").textContent.length > 0 && !document.getElementById("status").textContent.endsWith("…"));
  for (const id of ["#get-source", "#get-wav", "#get-tape"]) {
    const d = p.waitForEvent("download", {timeout: 3000}).catch(() => null);
    await p.click(id); expected++;
    const got = await d;
    if (got) await got.path();
    if (!got) console.log("MISSED", round, file, ed, id);
  }
}
console.log("events", events, "expected", expected);
await b.close(); server.close();
