// What every part of the page uses and none of them keeps: the audio's
// rate, the element by its id, the status line, the edition chosen, the
// announcements a part makes to those that listen, and times and numbers
// as the page shows them.

export const rate = 44100;

export const $ = (id) => document.getElementById(id);

export function status(text) { $("status").textContent = text; }

export function edition() { return document.querySelector('input[name="edition"]:checked').value; }

// A part announces news to the listeners main.js gives it, in the order given:
// record.listeners holds them by what they hear.
export function listen(record, what, listener) { (record.listeners[what] = record.listeners[what] || []).push(listener); }
export function announce(record, what, news) { for (const listener of record.listeners[what] || []) listener(news); }

export const clock = (seconds) => Math.floor(seconds / 60) + ":" + String(Math.floor(seconds % 60)).padStart(2, "0");

export const hex = (n) => n.toString(16).padStart(2, "0");
