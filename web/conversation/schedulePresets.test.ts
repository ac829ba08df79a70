import { describe, expect, it } from "vitest";

import { presetTime, type SchedulePreset } from "./schedulePresets";

// Local wall-clock times, so the table reads the same in any time zone.
const at = (year: number, month: number, day: number, hour: number, minute: number) =>
  new Date(year, month - 1, day, hour, minute, 0, 0);

describe("presetTime", () => {
  it.each<[string, SchedulePreset, Date, Date]>([
    ["in 1 hour", "1h", at(2026, 5, 4, 14, 7), at(2026, 5, 4, 15, 7)],
    ["in 3 hours", "3h", at(2026, 5, 4, 14, 7), at(2026, 5, 4, 17, 7)],
    ["tomorrow 9 from the afternoon", "tomorrow9", at(2026, 5, 4, 14, 7), at(2026, 5, 5, 9, 0)],
    ["tomorrow 19 from the afternoon", "tomorrow19", at(2026, 5, 4, 14, 7), at(2026, 5, 5, 19, 0)],
    ["in 1 hour across midnight and the year's end", "1h", at(2026, 12, 31, 23, 30), at(2027, 1, 1, 0, 30)],
    ["in 3 hours across midnight", "3h", at(2026, 12, 31, 22, 45), at(2027, 1, 1, 1, 45)],
    ["tomorrow 9 late in the evening", "tomorrow9", at(2026, 12, 31, 23, 59), at(2027, 1, 1, 9, 0)],
    [
      "tomorrow 9 just after midnight is the next day, not this morning",
      "tomorrow9",
      at(2026, 3, 1, 0, 10),
      at(2026, 3, 2, 9, 0),
    ],
    ["tomorrow 19 at the end of February in a leap year", "tomorrow19", at(2028, 2, 28, 20, 0), at(2028, 2, 29, 19, 0)],
  ])("%s", (_name, preset, now, expected) => {
    expect(presetTime(preset, now).getTime()).toBe(expected.getTime());
  });

  it("keeps seconds out of the tomorrow presets", () => {
    const now = new Date(2026, 4, 4, 14, 7, 33, 250);
    expect(presetTime("tomorrow9", now).getSeconds()).toBe(0);
    expect(presetTime("tomorrow9", now).getMilliseconds()).toBe(0);
  });
});
