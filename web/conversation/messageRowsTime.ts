// The two time texts of the message list: the time column and the day
// separators, in the date locale of the interface language.
import { i18n } from "../appearance/i18n";
import { dateLocale } from "../appearance/language";

const formatters = new Map<string, Intl.DateTimeFormat>();

// Every row asks on each render; building a formatter is slow.
function formatter(key: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const locale = dateLocale();
  const cacheKey = `${key} ${locale}`;
  let found = formatters.get(cacheKey);
  if (found === undefined) {
    found = new Intl.DateTimeFormat(locale, options);
    formatters.set(cacheKey, found);
  }
  return found;
}

function readable(time: string): Date | null {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** Two-digit hour and minute on a 12-hour clock ("03:07 PM"). */
export function formatTimeOfDay(time: string): string {
  const date = readable(time);
  if (date === null) return "";
  // hourCycle, not hour12: some locales would count the 12-hour clock from 0.
  return formatter("time", { hour: "2-digit", minute: "2-digit", hourCycle: "h12" }).format(date);
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** "Today", "Yesterday", else month and day, with the year when it is not this year. */
export function formatDateSeparator(time: string, now: Date = new Date()): string {
  const date = readable(time);
  if (date === null) return "";
  if (sameDay(date, now)) return i18n.t("chatArea.dateToday");
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (sameDay(date, yesterday)) return i18n.t("chatArea.dateYesterday");
  if (date.getFullYear() === now.getFullYear()) {
    return formatter("day", { month: "long", day: "numeric" }).format(date);
  }
  return formatter("dayYear", { year: "numeric", month: "long", day: "numeric" }).format(date);
}
