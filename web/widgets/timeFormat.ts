// The two short time formats: list rows (chats, calls) and detail lines
// (messages, media, posts), both in the interface's date locale.
import { i18n } from "../appearance/i18n";
import { dateLocale } from "../appearance/language";

export type TimeInput = string | number | Date | null | undefined;

function toDate(time: TimeInput): Date | null {
  if (time === null || time === undefined || time === "") return null;
  const date = time instanceof Date ? time : new Date(time);
  // An unreadable time shows nothing rather than stopping the row from rendering.
  return Number.isNaN(date.getTime()) ? null : date;
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

const LIST_FORMATS = {
  // hourCycle, not hour12: some locales (ja, it, de) would count the 12-hour clock from 0 ("00:05 AM").
  time: { hour: "2-digit", minute: "2-digit", hourCycle: "h12" },
  day: { month: "short", day: "numeric" },
} satisfies Record<string, Intl.DateTimeFormatOptions>;

const listFormatters = new Map<string, Intl.DateTimeFormat>();

// Building a formatter takes about a millisecond, and every row of a list
// asks for one on each render: keep one per format and locale.
function listFormatter(format: keyof typeof LIST_FORMATS): Intl.DateTimeFormat {
  const locale = dateLocale();
  const key = `${format} ${locale}`;
  let formatter = listFormatters.get(key);
  if (formatter === undefined) {
    formatter = new Intl.DateTimeFormat(locale, LIST_FORMATS[format]);
    listFormatters.set(key, formatter);
  }
  return formatter;
}

/** Today: the time; yesterday: "Yesterday"; older: month and day. */
export function formatListTime(time: TimeInput): string {
  const date = toDate(time);
  if (date === null) return "";
  const now = new Date();
  if (sameDay(date, now)) return listFormatter("time").format(date);
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (sameDay(date, yesterday)) return i18n.t("sidebar.yesterday");
  return listFormatter("day").format(date);
}

/** Month, day and time, with the year when it is not this year's. */
export function formatDateTime(time: TimeInput): string {
  const date = toDate(time);
  if (date === null) return "";
  const thisYear = date.getFullYear() === new Date().getFullYear();
  return date.toLocaleString(dateLocale(), {
    ...(thisYear ? {} : { year: "numeric" }),
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });
}
