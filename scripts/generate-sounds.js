// Writes the two message sound effects into web/public/sounds/: short, soft
// chimes synthesised from a few decaying sine partials, as 44,100 Hz mono
// 16-bit PCM WAV files. The output depends on nothing but this file, so the
// committed files can be checked against it:
//
//   node scripts/generate-sounds.js           write the files
//   node scripts/generate-sounds.js --check   compare them, exit 1 on a difference
import { readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export const SAMPLE_RATE = 44_100;
const OUT_DIR = fileURLToPath(new URL("../web/public/sounds/", import.meta.url));

/**
 * A chime: notes, each a fundamental with a few partials (frequency ratio,
 * level, decay time constant in seconds), struck at `at` seconds.
 * @typedef {{ at: number, frequency: number, level: number, partials: [number, number, number][] }} Note
 * @typedef {{ file: string, samples: number, notes: Note[] }} Chime
 */

// A bell-like voice: the fundamental rings longest, a soft octave and a
// faint inharmonic partial give the strike its shimmer and die away fast.
/** @type {[number, number, number][]} */
const BELL = [
  [1, 1, 0.16],
  [2, 0.28, 0.07],
  [2.76, 0.08, 0.035],
];

/** @type {Chime[]} */
export const CHIMES = [
  {
    // Sent: a quick rising fifth, G5 to D6, light and brief.
    file: "message_sent.wav",
    samples: 16_758,
    notes: [
      { at: 0, frequency: 783.99, level: 0.55, partials: BELL },
      { at: 0.075, frequency: 1174.66, level: 0.6, partials: BELL },
    ],
  },
  {
    // Received: a warmer falling third, E6 to C6, ringing a little longer.
    file: "message_received.wav",
    samples: 21_388,
    notes: [
      { at: 0, frequency: 1318.51, level: 0.55, partials: BELL.map(([r, l, d]) => [r, l, d * 1.3]) },
      { at: 0.11, frequency: 1046.5, level: 0.65, partials: BELL.map(([r, l, d]) => [r, l, d * 1.5]) },
    ],
  },
];

const ATTACK_S = 0.004;
const FADE_S = 0.03;
const PEAK = 0.7;

/**
 * The chime's samples as 16-bit integers.
 * @param {Chime} chime
 * @returns {Int16Array}
 */
export function synthesise(chime) {
  const signal = new Float64Array(chime.samples);
  for (const note of chime.notes) {
    const start = Math.round(note.at * SAMPLE_RATE);
    for (let i = start; i < chime.samples; i++) {
      const t = (i - start) / SAMPLE_RATE;
      // A few milliseconds of rise: a click-free strike.
      const attack = Math.min(1, t / ATTACK_S);
      let value = 0;
      for (const [ratio, level, decay] of note.partials) {
        value += level * Math.exp(-t / decay) * Math.sin(2 * Math.PI * note.frequency * ratio * t);
      }
      signal[i] += note.level * attack * value;
    }
  }
  // The end fades to silence, so the file stops without a click.
  const fadeSamples = Math.round(FADE_S * SAMPLE_RATE);
  for (let k = 0; k < fadeSamples; k++) {
    const i = chime.samples - fadeSamples + k;
    signal[i] *= 0.5 * (1 + Math.cos((Math.PI * (k + 1)) / fadeSamples));
  }
  let peak = 0;
  for (const value of signal) peak = Math.max(peak, Math.abs(value));
  const scale = (PEAK * 32_767) / peak;
  return Int16Array.from(signal, (value) => Math.round(value * scale));
}

/**
 * A canonical 44-byte-header PCM WAV file of mono 16-bit samples.
 * @param {Int16Array} samples
 * @returns {Buffer}
 */
export function wavFile(samples) {
  const dataBytes = samples.length * 2;
  const file = Buffer.alloc(44 + dataBytes);
  file.write("RIFF", 0, "ascii");
  file.writeUInt32LE(36 + dataBytes, 4);
  file.write("WAVE", 8, "ascii");
  file.write("fmt ", 12, "ascii");
  file.writeUInt32LE(16, 16);
  file.writeUInt16LE(1, 20); // PCM
  file.writeUInt16LE(1, 22); // mono
  file.writeUInt32LE(SAMPLE_RATE, 24);
  file.writeUInt32LE(SAMPLE_RATE * 2, 28); // bytes per second
  file.writeUInt16LE(2, 32); // bytes per frame
  file.writeUInt16LE(16, 34); // bits per sample
  file.write("data", 36, "ascii");
  file.writeUInt32LE(dataBytes, 40);
  samples.forEach((sample, i) => file.writeInt16LE(sample, 44 + i * 2));
  return file;
}

/**
 * Whether a committed file holds the chime: same header, and each sample
 * within one step (another engine's sine may round the last bit differently).
 * @param {Buffer} committed
 * @param {Buffer} expected
 */
function matches(committed, expected) {
  if (committed.length !== expected.length || !committed.subarray(0, 44).equals(expected.subarray(0, 44))) return false;
  for (let offset = 44; offset < expected.length; offset += 2) {
    if (Math.abs(committed.readInt16LE(offset) - expected.readInt16LE(offset)) > 1) return false;
  }
  return true;
}

function main() {
  const check = process.argv.includes("--check");
  let status = 0;
  for (const chime of CHIMES) {
    const expected = wavFile(synthesise(chime));
    const path = OUT_DIR + chime.file;
    if (!check) {
      writeFileSync(path, expected);
      console.log(`wrote ${path} (${expected.length} bytes)`);
      continue;
    }
    let committed;
    try {
      committed = readFileSync(path);
    } catch {
      committed = Buffer.alloc(0);
    }
    if (!matches(committed, expected)) {
      console.error(`${path} differs from what scripts/generate-sounds.js makes`);
      status = 1;
    }
  }
  process.exitCode = status;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
