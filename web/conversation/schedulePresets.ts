// The quick choices of the schedule dialog and the way its chosen time is
// written out. Times are the user's local wall-clock times: "tomorrow 9"
// is nine in the morning of the next calendar day wherever the clock is.
export type SchedulePreset = "1h" | "3h" | "tomorrow9" | "tomorrow19";

export const SCHEDULE_PRESETS: readonly { preset: SchedulePreset; labelKey: string }[] = [
  { preset: "1h", labelKey: "chatArea.inOneHour" },
  { preset: "3h", labelKey: "chatArea.inThreeHours" },
  { preset: "tomorrow9", labelKey: "chatArea.tomorrowMorning9" },
  { preset: "tomorrow19", labelKey: "chatArea.tomorrowEvening7" },
];

/** Steps of the picker's time column, in minutes. */
export const SCHEDULE_TIME_STEP_MINUTES = 10;

const MINUTE_MS = 60_000;

function tomorrowAt(now: Date, hour: number): Date {
  // Calendar arithmetic, not 24 hours: a clock change overnight still gives the wall-clock hour.
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, hour, 0, 0, 0);
}

/** The time a preset stands for, seen from `now`. */
export function presetTime(preset: SchedulePreset, now: Date): Date {
  switch (preset) {
    case "1h":
      return new Date(now.getTime() + 60 * MINUTE_MS);
    case "3h":
      return new Date(now.getTime() + 180 * MINUTE_MS);
    case "tomorrow9":
      return tomorrowAt(now, 9);
    case "tomorrow19":
      return tomorrowAt(now, 19);
  }
}

const previewFormats = new Map<string, Intl.DateTimeFormat>();

/** The preview's date: long month, day, short weekday, hour and two-digit minutes. */
export function formatScheduledFor(date: Date, locale: string): string {
  let format = previewFormats.get(locale);
  if (format === undefined) {
    format = new Intl.DateTimeFormat(locale, {
      month: "long",
      day: "numeric",
      weekday: "short",
      hour: "numeric",
      minute: "2-digit",
    });
    previewFormats.set(locale, format);
  }
  return format.format(date);
}

/** A listed entry's time; an unreadable one is shown as it came. */
export function formatScheduledEntry(iso: string, locale: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : date.toLocaleString(locale, { dateStyle: "medium", timeStyle: "short" });
}
