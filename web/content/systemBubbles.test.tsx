// @vitest-environment happy-dom
/**
 * What the system bubbles and links draw and where their clicks go: call
 * titles and the missed tint, meeting codes, states and Join, invite links
 * kept in the program, only web addresses as preview targets and images,
 * and "e2e" messages shown plainly.
 */
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext, type AppContext } from "../app";
import { i18n, initTranslator } from "../appearance/i18n";
import { renderMessageContent, type ContentContext, type RowItem } from "../conversation";
import type { Message } from "../server/records";
import { webSiteUrl } from "../server/serverConfig";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { CallBubble } from "./CallBubble";
import { LinkifiedText } from "./LinkifiedText";
import { LinkPreviewCard } from "./LinkPreviewCard";
import { MeetingBubble } from "./MeetingBubble";
import type { LinkPreview } from "./systemMessages";

const ME = "u-me";
const PEER = "u-peer";
const INVITE = `https://${new URL(webSiteUrl()).host}/i/fr-carol-9xv4`;

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});
afterEach(() => {
  cleanup();
  localStorage.clear();
});

function message(extra: Partial<Message>): RowItem {
  return {
    id: "m1",
    channel_id: "c1",
    sender_id: PEER,
    sender: null,
    type: "system",
    content: "",
    attachments: [],
    metadata: null,
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: "2025-03-14T10:00:00.000Z",
    ...extra,
  };
}

describe("CallBubble", () => {
  const call = (metadata: Record<string, unknown>) =>
    message({ metadata: { caller_id: PEER, callee_id: ME, call_type: "audio", ...metadata } });

  it.each<[string, Record<string, unknown>, string, string, string]>([
    ["connected with a duration", { call_type: "video", connected: true, duration: 125 }, "📹", "Video call", "2m 5s"],
    ["connected but 0 s reads as missed", { connected: true, duration: 0 }, "📞", "Missed Voice call", "Missed"],
    ["cancelled", { reason: "cancelled" }, "📞", "Cancelled Voice call", "No answer"],
    ["declined", { call_type: "video", reason: "declined" }, "📹", "Declined Video call", "Declined"],
    ["any other reason is missed", { reason: "busy" }, "📞", "Missed Voice call", "Missed"],
  ])("%s", (_, metadata, icon, title, subtitle) => {
    const { container } = render(<CallBubble msg={call(metadata)} currentUserId={ME} isMine={false} />);
    expect(one(".call-icon-emoji", container).textContent).toBe(icon);
    expect(one(".call-bubble-title", container).textContent).toBe(title);
    expect(one(".call-bubble-subtitle", container).textContent).toBe(subtitle);
  });

  it("tints a missed call red for the callee only", () => {
    const missed = call({});
    const callee = render(<CallBubble msg={missed} currentUserId={ME} isMine={false} />);
    const caller = render(<CallBubble msg={missed} currentUserId={PEER} isMine={true} />);
    expect(one(".call-bubble-icon", callee.container).classList.contains("missed")).toBe(true);
    expect(one(".call-bubble-icon", caller.container).classList.contains("missed")).toBe(false);
    expect(one(".call-bubble", caller.container).classList.contains("mine")).toBe(true);
  });
});

describe("MeetingBubble", () => {
  const meeting = (metadata: Record<string, unknown>) =>
    message({ metadata: { system_type: "meeting", meeting_id: "meet-1", title: "Standup", ...metadata } });

  it.each([
    ["abcdef", "abc-def"],
    ["abcde", "abcde"],
    ["abcdefg", "abcdefg"],
  ])("shows the code %s as %s", (code, shown) => {
    const { container } = render(<MeetingBubble msg={meeting({ code })} isMine={false} onJoin={() => {}} />);
    expect(one(".meeting-bubble-code", container).textContent).toBe(shown);
  });

  it("while live (no status) offers Join to others, which joins that meeting", () => {
    const onJoin = vi.fn<(id: string) => void>();
    const { container } = render(<MeetingBubble msg={meeting({ title: "" })} isMine={false} onJoin={onJoin} />);
    expect(one(".meeting-bubble-title", container).textContent).toBe("Meeting");
    expect(one(".meeting-bubble-status", container).textContent).toBe("In progress");
    expect(container.querySelector(".meeting-live-dot")).not.toBeNull();
    click(one("button.meeting-bubble-btn", container));
    expect(onJoin).toHaveBeenCalledWith("meet-1");
  });

  it("has no Join on the user's own invitation", () => {
    const { container } = render(<MeetingBubble msg={meeting({})} isMine={true} onJoin={() => {}} />);
    expect(container.querySelector(".meeting-bubble-btn")).toBeNull();
  });

  it("once ended shows the whole minutes and an ended block instead of Join", () => {
    const { container } = render(
      <MeetingBubble msg={meeting({ status: "ended", duration: 179 })} isMine={false} onJoin={() => {}} />,
    );
    expect(one(".meeting-bubble-status", container).textContent).toBe("Ended · 2 min");
    expect(container.querySelector("button")).toBeNull();
    expect(one(".meeting-bubble-btn.ended", container).textContent).toBe("Meeting ended");
  });
});

describe("links", () => {
  let rpc: ReturnType<typeof vi.fn<(method: string, params: unknown) => Promise<unknown>>>;
  let app: AppContext;
  /** Whether the page's handlers cancelled each click's navigation, in order. */
  let cancelled: boolean[];
  const record = (event: Event) => {
    cancelled.push(event.defaultPrevented);
    event.preventDefault();
  };

  beforeEach(() => {
    rpc = vi.fn<(method: string, params: unknown) => Promise<unknown>>(() =>
      Promise.resolve({ type: "friend", status: "already" }),
    );
    const services = { realtime: { rpc, isConnected: true } } as unknown as Parameters<typeof createAppContext>[0];
    app = createAppContext(services);
    cancelled = [];
    window.addEventListener("click", record);
  });
  afterEach(() => window.removeEventListener("click", record));

  const inApp = (ui: React.ReactNode) => render(<AppContextProvider value={app}>{ui}</AppContextProvider>).container;

  it("keeps an invite link in the program and redeems its code; a web link navigates", () => {
    const container = inApp(<LinkifiedText text={`join ${INVITE} or read https://news.test/a.`} />);
    const [invite, web] = [...container.querySelectorAll<HTMLAnchorElement>("a.message-link")];
    expect([invite.textContent, web.textContent]).toEqual([INVITE, "https://news.test/a."]);
    expect([web.target, web.rel]).toEqual(["_blank", "noopener noreferrer"]);

    click(invite);
    click(web);
    expect(cancelled).toEqual([true, false]);
    expect(localStorage.getItem("pendingInviteCode")).toBe("fr-carol-9xv4");
    expect(rpc.mock.calls).toEqual([["redeemInvite", { code: "fr-carol-9xv4" }]]);
  });

  it("keeps an invite link opened with the middle button in the program; a right click leaves it alone", () => {
    const container = inApp(<LinkifiedText text={INVITE} />);
    const link = one("a.message-link", container);
    const aux = (button: number) => {
      const event = new MouseEvent("auxclick", { bubbles: true, cancelable: true, button });
      act(() => {
        link.dispatchEvent(event);
      });
      return event.defaultPrevented;
    };
    expect(aux(2)).toBe(false);
    expect(rpc).not.toHaveBeenCalled();
    expect(aux(1)).toBe(true);
    expect(rpc).toHaveBeenCalledWith("redeemInvite", { code: "fr-carol-9xv4" });
  });

  it("keeps a preview card of an invite link in the program too", () => {
    const container = inApp(<LinkPreviewCard preview={{ url: INVITE, title: "Carol invites you" }} />);
    click(one("a.link-preview-card", container));
    expect(cancelled).toEqual([true]);
    expect(rpc).toHaveBeenCalledWith("redeemInvite", { code: "fr-carol-9xv4" });
  });

  it.each<[string, LinkPreview, { href: string | null; image: string | null; host: string }]>([
    [
      "a web preview: link, image, host",
      { url: "https://www.news.test/a", imageUrl: "https://img.test/a.png", title: "T", siteName: "News" },
      { href: "https://www.news.test/a", image: "https://img.test/a.png", host: "www.news.test" },
    ],
    ["without image only the body", { url: "http://a.test/" }, { href: "http://a.test/", image: null, host: "a.test" }],
    [
      "without url: the site name as host line",
      { siteName: "News", title: "T" },
      { href: null, image: null, host: "News" },
    ],
    [
      "a script address is neither target nor image",
      { url: "javascript:alert(1)", imageUrl: "javascript:alert(2)", title: "T", siteName: "Evil" },
      { href: null, image: null, host: "Evil" },
    ],
    [
      "file and data addresses are neither",
      { url: "file:///etc/passwd", imageUrl: "data:image/png;base64,AAAA", title: "T" },
      { href: null, image: null, host: "" },
    ],
  ])("%s", (_, preview, expected) => {
    const container = inApp(<LinkPreviewCard preview={preview} />);
    const card = one(".link-preview-card", container);
    expect(card.getAttribute("href")).toBe(expected.href);
    expect(container.querySelector("img")?.getAttribute("src") ?? null).toBe(expected.image);
    expect(one(".link-preview-host", container).textContent).toBe(expected.host);
    if (preview.title !== undefined) expect(one(".link-preview-title", container).textContent).toBe(preview.title);
  });

  it("gives two cards of one image the same drag attachment", () => {
    const preview = { url: "https://a.test", imageUrl: "https://img.test/p.png" };
    const container = inApp(
      <>
        <LinkPreviewCard preview={preview} />
        <LinkPreviewCard preview={{ ...preview, url: "https://b.test" }} />
      </>,
    );
    const ids = [...container.querySelectorAll(".link-preview-image-host")].map((host) =>
      host.getAttribute("data-attachment-id"),
    );
    expect(ids[0]).toMatch(/^link-image-/);
    expect(ids[1]).toBe(ids[0]);
  });
});

describe("through the content table", () => {
  const context = (onJoinMeeting: (id: string) => void): ContentContext => ({
    t: i18n.t.bind(i18n),
    selectionMode: false,
    openFullTextWindow: () => {},
    retryPendingSend: () => {},
    cancelPendingSend: () => {},
    currentUserId: ME,
    isMine: false,
    members: [],
    onJoinMeeting,
  });

  it("an e2e message is plain text: no links, no full-text expander", () => {
    const item = message({ type: "e2e", content: "sealed https://a.test <b>x</b>" });
    const { container } = render(
      <>
        {renderMessageContent(
          item,
          false,
          context(() => {}),
        )}
      </>,
    );
    expect(one(".message-text", container).textContent).toBe("sealed https://a.test <b>x</b>");
    expect(container.querySelector("a, b, .message-text--clamped, .message-text-more")).toBeNull();
  });

  it("a meeting bubble's Join reaches the view's onJoinMeeting", () => {
    const onJoin = vi.fn<(id: string) => void>();
    const item = message({ metadata: { system_type: "meeting", meeting_id: "meet-9" } });
    const { container } = render(<>{renderMessageContent(item, false, context(onJoin))}</>);
    click(one("button.meeting-bubble-btn", container));
    expect(onJoin).toHaveBeenCalledWith("meet-9");
  });
});
