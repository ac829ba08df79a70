// Links of the program's own URL schemes: the one it was started with, and
// those the desktop hands over while it runs.
import { expectStringList, invoke, isStringList } from "./core";
import { listen, type UnlistenFn } from "./event";

/** The links the program was started with, or null when none. */
export async function getCurrent(): Promise<string[] | null> {
  const cmd = "plugin:deep-link|get_current";
  const answer = await invoke(cmd);
  return answer === null ? null : expectStringList(cmd, answer);
}

/** Calls `handler` with the links of every later hand-over. */
export function onOpenUrl(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  return listen("deep-link://new-url", ({ payload }) => {
    if (isStringList(payload)) handler(payload);
    else console.warn("[deep-link] ignored a hand-over that is not a list of links:", payload);
  });
}
