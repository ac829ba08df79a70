// The live check of a new workspace's unique id: one request once the
// typing has rested for 400 ms, and only the answer for the text now in
// the field is taken.
import { readText, readTextList } from "../../server/jsonRead";
import type { RpcCall } from "../../server/rpcCatalogue";
import { SLUG_MIN, type SlugStatus } from "./workspaceRules";

export const SLUG_CHECK_DELAY_MS = 400;

export interface SlugCheckState {
  status: SlugStatus;
  suggestions: string[];
}

export const IDLE_SLUG_CHECK: SlugCheckState = { status: "idle", suggestions: [] };

export interface SlugCheck {
  /** The id in the field changed (already normalised). */
  change: (slug: string) => void;
  /** The dialog closed: nothing pending lands any more. */
  dispose: () => void;
}

export function createSlugCheck(deps: { rpc: RpcCall; update: (state: SlugCheckState) => void }): SlugCheck {
  let current = "";
  let timer: ReturnType<typeof setTimeout> | null = null;

  const stopTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  async function check(slug: string): Promise<void> {
    timer = null;
    let next: SlugCheckState;
    let answeredFor = slug;
    try {
      const answer = await deps.rpc("checkTenantSlug", { slug });
      answeredFor = readText(answer.slug, slug);
      next = {
        status: answer.available === true ? "available" : "taken",
        suggestions: readTextList(answer.suggestions),
      };
    } catch (error) {
      console.error("[Settings] checkTenantSlug failed:", error);
      next = { status: "checkFailed", suggestions: [] };
    }
    // A newer text was typed meanwhile: its own check decides.
    if (answeredFor !== current || slug !== current) return;
    deps.update(next);
  }

  return {
    change(slug) {
      stopTimer();
      current = slug.trim();
      if (current.length < SLUG_MIN) {
        deps.update(IDLE_SLUG_CHECK);
        return;
      }
      deps.update({ status: "checking", suggestions: [] });
      const requested = current;
      timer = setTimeout(() => void check(requested), SLUG_CHECK_DELAY_MS);
    },
    // No answer matches the empty text, so none lands; a later change (React
    // mounting the dialog a second time in development) starts afresh.
    dispose() {
      current = "";
      stopTimer();
    },
  };
}
