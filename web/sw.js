// Keeps the page's files for use offline: each request goes to the
// network first, and the copy kept from the last answer serves it when
// there is no network, whatever query the address carries.
"use strict";

const kept = "korvel-page";
const files = ["./", "index.html", "page.css", "page.js", "korvel.js"];

// The files the first visit loaded come from the browser's cache where it
// holds them, rather than a second time over the network.
self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kept)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, {cache: "force-cache"}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kept).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, {ignoreSearch: true}).then((found) => found || Response.error())));
});
