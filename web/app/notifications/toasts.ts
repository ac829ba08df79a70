// The root's in-app toasts: a short list, oldest first, where a toast with
// a known id takes the earlier one's place at the end.
import type { AppContext, ToastItem } from "../appContext";

export const TOAST_LIMIT = 3;
export const TOAST_DURATION_MS = 5000;

export function withToast(items: readonly ToastItem[], item: ToastItem): ToastItem[] {
  return [...items.filter((listed) => listed.id !== item.id), item].slice(-TOAST_LIMIT);
}

export function withoutToast(items: readonly ToastItem[], id: string): ToastItem[] {
  return items.filter((listed) => listed.id !== id);
}

export function pushToast(app: AppContext, item: ToastItem): void {
  app.stores.toasts.set(({ items }) => ({ items: withToast(items, item) }));
}

export function dismissToast(app: AppContext, id: string): void {
  app.stores.toasts.set((current) =>
    current.items.some((listed) => listed.id === id) ? { items: withoutToast(current.items, id) } : current,
  );
}
