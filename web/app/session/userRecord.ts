// The signed-in user's record in the root and in web storage.
import type { User } from "../../server/records";
import { USER_KEY } from "../../server/tokens";
import type { AppContext } from "../appContext";

/** Replaces the root's user unless it holds the same JSON text (no re-render then). */
export function replaceUserUnlessSame(app: AppContext, user: User): void {
  const current = app.stores.session.get().user;
  if (current !== null && JSON.stringify(current) === JSON.stringify(user)) return;
  app.stores.session.update({ user });
}

export function storeUserJson(user: User): void {
  try {
    localStorage.setItem(USER_KEY, JSON.stringify(user));
  } catch (error) {
    console.warn("[Auth] could not store the user:", error);
  }
}
