import { describe, expect, it } from "vitest";

import { fitAttachmentBox } from "./attachmentFit";
import {
  extensionColour,
  extensionLabel,
  fileIconText,
  formatAttachmentSize,
  formatAudioTime,
  NEUTRAL_ICON_COLOUR,
} from "./attachmentFormat";

describe("formatAttachmentSize", () => {
  it.each<[number | undefined, string]>([
    [undefined, ""],
    [0, ""],
    [1, "1 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 * 1024 - 1, "1024.0 KB"],
    [1024 * 1024, "1.0 MB"],
    [1_572_864, "1.5 MB"],
    [3 * 1024 ** 3, "3072.0 MB"],
  ])("%s bytes read %j", (bytes, text) => {
    expect(formatAttachmentSize(bytes)).toBe(text);
  });
});

describe("formatAudioTime", () => {
  it.each([
    [0, "0:00"],
    [7, "0:07"],
    [7.9, "0:07"],
    [60, "1:00"],
    [750, "12:30"],
    [Number.NaN, "0:00"],
  ])("%s s read %s", (seconds, text) => {
    expect(formatAudioTime(seconds)).toBe(text);
  });
});

describe("a file row's icon", () => {
  it.each([
    // name, label, icon text, colour
    ["report.pdf", "PDF", "PDF", "#d93025"],
    ["Plan.DocX", "DOCX", "DOCX", "#1a73e8"],
    ["form.hwpx", "HWPX", "HWPX", "#1a73e8"],
    ["sheet.csv", "CSV", "CSV", "#188038"],
    ["deck.pptx", "PPTX", "PPTX", "#e8710a"],
    ["bundle.7z", "7Z", "7Z", "#7b3fbf"],
    ["archive.tar.gz", "GZ", "GZ", NEUTRAL_ICON_COLOUR],
    ["presentation.keynote", "KEYNOTE", "FILE", NEUTRAL_ICON_COLOUR],
    ["abc", "ABC", "ABC", NEUTRAL_ICON_COLOUR],
    ["trailing.", "", "FILE", NEUTRAL_ICON_COLOUR],
    ["", "", "FILE", NEUTRAL_ICON_COLOUR],
  ])("%j: %j, shown as %j on %s", (name, label, text, colour) => {
    expect(extensionLabel(name)).toBe(label);
    expect(fileIconText(label)).toBe(text);
    expect(extensionColour(label)).toBe(colour);
  });
});

describe("fitAttachmentBox", () => {
  it.each([
    // size, limits, box
    [1000, 500, 280, 300, { width: 280, height: 140 }],
    [500, 1000, 280, 300, { width: 150, height: 300 }],
    [100, 100, 280, 300, { width: 100, height: 100 }],
    [333, 1000, 320, 300, { width: 100, height: 300 }],
    [undefined, 500, 280, 300, null],
    [1000, undefined, 280, 300, null],
    [0, 0, 280, 300, null],
  ])("%s x %s within %s x %s: %j", (width, height, maxWidth, maxHeight, box) => {
    expect(fitAttachmentBox(width, height, maxWidth, maxHeight)).toEqual(box);
  });
});
