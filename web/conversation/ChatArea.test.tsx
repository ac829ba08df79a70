// @vitest-environment happy-dom
// The view across a channel switch: the composer starts with the draft of the
// channel switched to, so a text typed for one conversation is never sent to
// another, and finds its own draft again on the way back.
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { fakeServices } from "../widgets/testing/fakeServices";
import { initTranslator } from "../appearance/i18n";
import type { Channel, User } from "../server/records";
import { channel } from "../widgets/testing/channels";
import { cleanup, one, render } from "../widgets/testing/render";
import { ChatArea } from "./ChatArea";
import { composerDrafts } from "./composerDrafts";

const ME: User = { id: "me", nickname: "Myself" } as User;
const TEAM = channel("group", { id: "c-team", name: "Team" });
const FAMILY = channel("group", { id: "c-family", name: "Family" });

const field = () => one<HTMLTextAreaElement>("textarea.chat-textarea");

function type(text: string): void {
  act(() => {
    Reflect.set(HTMLTextAreaElement.prototype, "value", text, field());
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

beforeAll(() => initTranslator("en"));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("ChatArea", () => {
  it("keeps the composer for the same channel shown again, and each channel's draft across switches", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const app = createAppContext(fakeServices(), { user: ME });
    const view = (shown: Channel) => (
      <AppContextProvider value={app}>
        <ChatArea
          channel={shown}
          currentUser={ME}
          currentTenantId="00000000-0000-0000-0000-000000000001"
          isNarrow={false}
          onBack={() => {}}
          onLeaveChannel={() => {}}
          onJoinMeeting={() => {}}
          onCreateWorkspace={() => {}}
          jumpToMessageId={null}
          onJumpConsumed={() => {}}
        />
      </AppContextProvider>
    );
    const mounted = render(view(TEAM));
    type("for the team only");
    mounted.rerender(view({ ...TEAM, name: "Team renamed" }));
    expect(field().value).toBe("for the team only");

    mounted.rerender(view(FAMILY));
    expect(field().value).toBe("");
    expect(one<HTMLButtonElement>(".send-button").disabled).toBe(true);

    mounted.rerender(view(TEAM));
    expect(field().value).toBe("for the team only");
    composerDrafts.store(TEAM.id, "");
  });
});
