// The core's own thread: korvel.js's core runs in a Web Worker, so that
// converting, arranging, drawing and rendering never hold the page. The
// worker is made from this function's text and the core's (core.js), so
// it refers to nothing outside itself. Each message {id, op, ...} is
// answered with {id, ...what the op gives}, in the order they came, and
// with failure, the program's line, when a call failed at the core's
// boundary.
export function coreWorker(scope) {
  const ready = KorvelCore();
  let core = null, slot = null;
  const held = [];

  const text = (which) => {
    const at = core._korvel_text(which);
    return new TextDecoder().decode(core.HEAPU8.subarray(at, at + core._korvel_text_size(which)));
  };
  const copied = (at, size) => core.HEAPU8.slice(at, at + size);
  // The strings and bytes a call takes, in the core's memory while it runs.
  const withBytes = (bytes, call) => {
    const at = core._malloc(Math.max(bytes.length, 1));
    if (at === 0) return call(0);
    core.HEAPU8.set(bytes, at);
    try { return call(at); } finally { core._free(at); }
  };
  const withString = (string, call) => withBytes(new TextEncoder().encode(string + "\0"), call);

  const ops = {
    open({name, bytes, edition}) {
      const started = performance.now();
      const result = withBytes(bytes, (at) => at === 0 ? -1 : withString(name, (nameAt) =>
        core._korvel_open(at, bytes.length, nameAt, edition.charCodeAt(0))));
      if (result === -1) return {tooLarge: true};
      const convertMs = performance.now() - started;
      const ok = result === 1;
      return {ok, convertMs, report: ok ? text(slot.report) : "", error: ok ? "" : text(slot.error),
              edition: String.fromCharCode(core._korvel_edition()), seconds: core._korvel_seconds(),
              loopSeconds: core._korvel_loop_seconds()};
    },
    // The mean time of runs conversions of a file, for the test that holds
    // it against korvelplay's in process.
    timeConversion({name, bytes, edition, runs}) {
      return withBytes(bytes, (at) => withString(name, (nameAt) => {
        const started = performance.now();
        for (let run = 0; run < runs; run++) core._korvel_open(at, bytes.length, nameAt, edition.charCodeAt(0));
        return {mean: (performance.now() - started) / runs};
      }));
    },
    arrange({name, output, bytes, edition}) {
      const size = withBytes(bytes, (at) => withString(name, (nameAt) => withString(output, (outputAt) =>
        core._korvel_arrange(at, bytes.length, nameAt, outputAt, edition.charCodeAt(0)))));
      if (size === 0) return {bytes: null, error: text(slot.arrangementError)};
      return {bytes: copied(core._korvel_arranged(), size), report: text(slot.arrangement)};
    },
    source() { return {bytes: new TextEncoder().encode(text(slot.source))}; },
    roll() {
      const axes = [];
      for (let index = 0, count = core._korvel_roll_pages(); index < count; index++) {
        core._korvel_roll_page(index);
        const at = core._korvel_roll_axis() / 8;
        axes.push(Array.from(core.HEAPF64.subarray(at, at + 4)));
      }
      core._korvel_roll_page(0);
      return {axes};
    },
    rollPage({index}) {
      core._korvel_roll_page(index);
      return {svg: text(slot.roll)};
    },
    wav({rate, loops}) {
      const wanted = core._korvel_wav_size(rate, loops), largest = core._korvel_largest_wav();
      if (wanted > largest) return {wanted, largest, bytes: null};
      const started = performance.now();
      const size = core._korvel_make_wav(rate, loops);
      return {wanted, largest, ms: performance.now() - started, bytes: size ? copied(core._korvel_bytes(), size) : null};
    },
    // The tape at korvelplay's default origin.
    tape({file}) {
      const size = withString(file, (at) => core._korvel_make_tape(core._korvel_default_origin(), at));
      return size ? {bytes: copied(core._korvel_bytes(), size), layout: core.UTF8ToString(core._korvel_tape_layout())}
                  : {bytes: null, error: core.UTF8ToString(core._korvel_tape_error())};
    },
    hear({parts}) { core._korvel_hear(parts); return {}; },
    play({rate, skip}) { return {ok: core._korvel_play(rate, skip) === 1}; },
    render({count}) {
      const at = core._korvel_render(count);
      const size = core._korvel_block_size();
      return {samples: core.HEAPF32.slice(at >> 2, (at >> 2) + size)};
    },
    place({seconds}) {
      const at = core._korvel_place(seconds) >> 2;
      return {place: Array.from(core.HEAP32.subarray(at, at + 3))};
    },
    // The core's memory, which grows and never shrinks: for the tests.
    memory() { return {bytes: core.HEAPU8.buffer.byteLength}; },
    // Takes every byte the core could still allocate but spare, or gives
    // them back: for the test of a browser that gives the core too little.
    hold({all, spare}) {
      if (!all) {
        for (const at of held.splice(0)) core._free(at);
        return {};
      }
      const room = core._malloc(spare);
      for (let size = 1 << 26; size >= 8; size >>= 1) for (let at; (at = core._malloc(size)) !== 0;) held.push(at);
      core._free(room);
      return {};
    },
  };

  scope.onmessage = async ({data}) => {
    if (!core) {
      core = await ready;
      // The texts' slots, as the core names them.
      slot = {report: core._korvel_report_slot(), error: core._korvel_error_slot(), source: core._korvel_source_slot(),
              roll: core._korvel_roll_slot(), arrangement: core._korvel_arrangement_slot(),
              arrangementError: core._korvel_arrangement_error_slot()};
    }
    const {id, op} = data;
    let answer;
    try {
      answer = ops[op](data);
      const failure = core.UTF8ToString(core._korvel_failure());
      if (failure) answer.failure = failure;
    } catch (error) {
      // The core itself stopped (a trap, not an exception it throws): it
      // is of no more use, and the page makes another.
      answer = {crashed: String(error && error.message || error)};
    }
    answer.id = id;
    const transfer = [];
    for (const value of Object.values(answer)) if (value instanceof Uint8Array || value instanceof Float32Array) transfer.push(value.buffer);
    scope.postMessage(answer, transfer);
  };
  ready.then(() => scope.postMessage({ready: true}));
}
