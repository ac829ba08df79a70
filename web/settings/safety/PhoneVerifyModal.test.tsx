// @vitest-environment happy-dom
// Phone verification: the ticket in the page's fragment, a refused ticket
// or browser shown with the help link at once, the help link 60 s after
// the last opening, the help form's reasons and stage before and after
// opening, and the dialog closing once the number is verified.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { normalizeUser } from "../../server/records";
import { cleanup, click, one, pressKey } from "../../widgets/testing/render";
import { availableHelpReasons, helpLinkShown, helpStage, verifyPageUrl } from "./phoneHelp";
import { PhoneVerifyModal } from "./PhoneVerifyModal";
import { buttonLabelled, mountWith, texts, typeIntoArea } from "./testing";

const SITE = "http://127.0.0.1:8084";

beforeAll(async () => {
  await initTranslator("en");
});
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function mount(options: { changing?: boolean; browserOpens?: boolean } = {}) {
  const opened: string[] = [];
  const openInBrowser = (url: string) => {
    opened.push(url);
    return Promise.resolve(options.browserOpens ?? true);
  };
  const onClose = vi.fn();
  const { app, server } = mountWith(
    <PhoneVerifyModal
      onClose={onClose}
      changing={options.changing ?? false}
      siteUrl={SITE}
      openInBrowser={openInBrowser}
    />,
  );
  return { app, server, opened, onClose };
}

async function openPage(server: ReturnType<typeof mount>["server"], answer: unknown = { ticket: "tk-1" }) {
  click(one(".phone-verify-open"));
  server.calls.at(-1)?.answer(answer);
  await flush();
}

const helpLink = () => document.querySelector(".phone-verify-help-link");
const helpReasons = () =>
  [...document.querySelectorAll<HTMLElement>(".delete-reason-option")].map((o) => o.dataset.code);

describe("the phone help rules", () => {
  it.each([
    [false, ["region_missing", "other"], "idle"],
    [true, ["no_sms", "code_rejected", "region_missing", "other"], "code_sent"],
  ])("after opening %s: reasons %j, stage %s", (opened, codes, stage) => {
    expect(availableHelpReasons(opened).map((reason) => reason.code)).toEqual(codes);
    expect(helpStage(opened)).toBe(stage);
  });

  it.each([
    [{ opened: false, waitOver: false, failed: false }, false],
    [{ opened: true, waitOver: false, failed: false }, false],
    [{ opened: true, waitOver: true, failed: false }, true],
    [{ opened: false, waitOver: false, failed: true }, true],
  ])("the help link for %j: %s", (state, shown) => {
    expect(helpLinkShown(state)).toBe(shown);
  });

  it("puts the ticket in the page's fragment", () => {
    expect(verifyPageUrl(`${SITE}/`, "a.b-c")).toBe(`${SITE}/verify-phone#a.b-c`);
  });
});

describe("PhoneVerifyModal", () => {
  it("opens the page with a fresh ticket and shows the help link 60 s after the last opening", async () => {
    const { server, opened } = mount();
    expect(texts(".modal-header h3")).toEqual(["Verify phone number"]);
    click(one(".phone-verify-open"));
    expect(one<HTMLButtonElement>(".phone-verify-open").disabled).toBe(true);
    expect(server.calls.map((call) => [call.method, call.params])).toEqual([["createPhoneVerifyTicket", {}]]);
    server.calls[0].answer({ ticket: "tk-1" });
    await flush();
    expect(opened).toEqual([`${SITE}/verify-phone#tk-1`]);
    expect(one(".phone-verify-open").textContent).toBe("Open again");
    expect(texts(".phone-verify-hint")).toEqual([
      "Finish verifying in your browser. This window updates by itself when you're done.",
    ]);

    await wait(59_000);
    expect(helpLink()).toBeNull();
    await openPage(server, { ticket: "tk-2" });
    await wait(59_000);
    expect(helpLink()).toBeNull();
    await wait(1_000);
    expect(helpLink()?.textContent).toBe("Having trouble verifying?");
    expect(opened).toEqual([`${SITE}/verify-phone#tk-1`, `${SITE}/verify-phone#tk-2`]);
  });

  it.each([
    ["an answer without a ticket", { ticket: "" }, true],
    ["a browser that does not open", { ticket: "tk-1" }, false],
  ])("shows the failure and the help link at once after %s", async (_name, answer, browserOpens) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { server } = mount({ browserOpens });
    await openPage(server, answer);
    expect(texts(".phone-verify-error")).toEqual(["Couldn't open the verification page. Please try again."]);
    expect(helpLink()).not.toBeNull();
    expect(one(".phone-verify-open").textContent).toBe("Verify in browser");
  });

  it("before opening, offers only the two reasons and sends stage idle; keeps the draft after a failure", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { server } = mount({ changing: true });
    expect(texts(".modal-header h3")).toEqual(["Change phone number"]);
    await openPage(server, {});
    click(helpLink() as Element);
    expect(helpReasons()).toEqual(["region_missing", "other"]);
    expect(buttonLabelled("Send").disabled).toBe(true);
    click(one('.delete-reason-option[data-code="region_missing"]'));
    typeIntoArea(one<HTMLTextAreaElement>(".phone-help-note"), "  Iceland  ");
    click(buttonLabelled("Send"));
    const sent = server.calls.at(-1);
    expect([sent?.method, sent?.params]).toEqual([
      "submitPhoneVerifyFeedback",
      { reason: "region_missing", note: "Iceland", stage: "idle", app_version: "? Desktop" },
    ]);
    // While sending, Escape closes neither dialog.
    pressKey("Escape");
    expect(document.querySelector(".phone-gate-help-modal")).not.toBeNull();
    sent?.refuse(new Error("offline"));
    await flush();
    expect(texts(".phone-gate-help-modal .safety-error")).toEqual(["Couldn't send. Please try again."]);

    // Reopening clears the failure, keeps the reason and the note.
    pressKey("Escape");
    expect(document.querySelector(".phone-gate-help-modal")).toBeNull();
    expect(document.querySelector(".phone-verify-modal")).not.toBeNull();
    click(helpLink() as Element);
    expect(texts(".phone-gate-help-modal .safety-error")).toEqual([]);
    expect(one(".delete-reason-option.selected").dataset.code).toBe("region_missing");
    expect(one<HTMLTextAreaElement>(".phone-help-note").value).toBe("  Iceland  ");
  });

  it("after opening, offers all four reasons with stage code_sent, then thanks", async () => {
    const { server } = mount();
    await openPage(server);
    await wait(60_000);
    click(helpLink() as Element);
    expect(helpReasons()).toEqual(["no_sms", "code_rejected", "region_missing", "other"]);
    click(one('.delete-reason-option[data-code="no_sms"]'));
    click(buttonLabelled("Send"));
    expect(server.calls.at(-1)?.params).toMatchObject({ reason: "no_sms", note: "", stage: "code_sent" });
    server.calls.at(-1)?.answer();
    await flush();
    expect(texts(".phone-help-sent")).toEqual(["Thanks. We've received your message and will look into it."]);
    click(buttonLabelled("Done"));
    expect(document.querySelector(".phone-gate-help-modal")).toBeNull();
  });

  it("closes once the user's number is verified", () => {
    const { app, onClose } = mount();
    act(() => app.stores.session.update({ user: normalizeUser({ id: "u-me", phone_verified_at: null }) }));
    expect(onClose).not.toHaveBeenCalled();
    act(() =>
      app.stores.session.update({ user: normalizeUser({ id: "u-me", phone_verified_at: "2026-12-19T23:00:00Z" }) }),
    );
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
