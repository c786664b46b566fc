# Sourced by the scripts here, from their work folder, after they set a trap
# that kills "$xvfb": starts Xvfb on :97 and defines fuse_run.
Xvfb :97 -screen 0 640x480x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:97 SDL_AUDIODRIVER=dummy
sleep 1

# fuse_run TAPE SECONDS NAME [TAP_AT]: Fuse loads TAPE and plays it for
# SECONDS seconds of its own time (it may run slower than the clock on a
# busy machine), tapping a key at TAP_AT seconds when given; writes NAME.wav.
fuse_run() {
  fuse-sdl --machine 48 --rom-48 /usr/share/spectrum-roms/opense.rom --no-auto-load --sound \
    --movie-start "$3.fmf" --tape "$1" >/dev/null 2>&1 &
  local fuse=$!
  sleep 4
  local window
  window=$(xdotool search --name Fuse | tail -1)
  xdotool mousemove --window "$window" 100 100
  xdotool windowfocus "$window" 2>/dev/null || true
  # Open SE BASIC takes keywords letter by letter; Fuse's Symbol Shift is Ctrl.
  for key in l o a d space ctrl+p ctrl+p Return; do xdotool key --delay 150 "$key"; sleep 0.4; done
  if [ -n "${4:-}" ]; then
    sleep "$4"
    xdotool keydown m; sleep 0.05; xdotool keyup m
  fi
  sleep "$2"
  { kill "$fuse"; sleep 1; kill -9 "$fuse"; wait "$fuse"; } 2>/dev/null || true
  fmfconv --sound-only -w -E 44100 --mono -y "$3.fmf" "$3.wav" >/dev/null 2>&1
}
