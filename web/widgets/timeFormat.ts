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

/** Today: the time; yesterday: "Yesterday"; older: month and day. */
export function formatListTime(time: TimeInput): string {
  const date = toDate(time);
  if (date === null) return "";
  const now = new Date();
  if (sameDay(date, now)) {
    // hourCycle, not hour12: some locales (ja, it, de) would count the 12-hour clock from 0 ("00:05 AM").
    return date.toLocaleTimeString(dateLocale(), { hour: "2-digit", minute: "2-digit", hourCycle: "h12" });
  }
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (sameDay(date, yesterday)) return i18n.t("sidebar.yesterday");
  return date.toLocaleDateString(dateLocale(), { month: "short", day: "numeric" });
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
