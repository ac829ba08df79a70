// @vitest-environment happy-dom
// The report dialog: the reason goes out as its label in the interface
// language, the submitted view, and a refused report leaving the form.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { i18n, initTranslator } from "../../appearance/i18n";
import { cleanup, click, one, pressKey } from "../../widgets/testing/render";
import { ReportModal } from "./ReportModal";
import { REPORT_REASONS, reportReasonLabel } from "./reportReasons";
import { buttonLabelled, mountWith, settle, texts, typeIntoArea } from "./testing";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  await i18n.changeLanguage("en");
});

function mount(onClose = vi.fn()) {
  const { server } = mountWith(<ReportModal targetType="message" targetId="m-1" onClose={onClose} />);
  return { server, onClose };
}

function choose(reason: string): void {
  click(one(`input[value="${reason}"]`));
}

describe("the report label per language", () => {
  it.each([
    ["en", "harassment", "Abuse or harassment"],
    ["en", "other", "Other"],
    ["de", "scam", null],
    ["ko", "violence", null],
  ])("in %s for %s", async (language, reason, english) => {
    await i18n.changeLanguage(language);
    const label = reportReasonLabel(i18n.t, reason as (typeof REPORT_REASONS)[number]);
    if (english !== null) expect(label).toBe(english);
    // Each language has its own label, never the code or the key.
    expect(label).not.toBe(reason);
    expect(label).not.toContain("report.reasons");
    if (language !== "en") expect(label).not.toBe(i18n.getFixedT("en")(`report.reasons.${reason}`));
  });
});

describe("ReportModal", () => {
  it("offers the six reasons in order with spam chosen", () => {
    mount();
    expect([...document.querySelectorAll<HTMLInputElement>('input[type="radio"]')].map((input) => input.value)).toEqual(
      [...REPORT_REASONS],
    );
    expect(one<HTMLInputElement>('input[value="spam"]').checked).toBe(true);
  });

  it("sends the chosen reason's German label and the detail as typed, then shows the submitted view", async () => {
    await i18n.changeLanguage("de");
    const { server, onClose } = mount();
    choose("harassment");
    typeIntoArea(one<HTMLTextAreaElement>(".report-detail"), "  keeps messaging me ");
    click(buttonLabelled(i18n.t("report.submit")));

    expect(server.calls.map((call) => [call.method, call.params])).toEqual([
      [
        "reportContent",
        {
          target_type: "message",
          target_id: "m-1",
          reason: i18n.getFixedT("de")("report.reasons.harassment"),
          detail: "  keeps messaging me ",
        },
      ],
    ]);
    expect(buttonLabelled(i18n.t("report.submit")).disabled).toBe(true);
    expect(buttonLabelled(i18n.t("common.cancel")).disabled).toBe(true);

    server.calls[0].answer();
    await settle();
    expect(texts(".modal-header h3")).toEqual([i18n.t("report.submitted")]);
    expect(document.querySelector(".report-detail")).toBeNull();
    click(buttonLabelled(i18n.t("common.confirm")));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps the form as it was when the server refuses", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { server } = mount();
    choose("scam");
    typeIntoArea(one<HTMLTextAreaElement>(".report-detail"), "fake shop");
    click(buttonLabelled("Submit report"));
    server.calls[0].refuse(new Error("rate limited"));
    await settle();

    expect(texts(".modal-header h3")).toEqual(["Report"]);
    expect(one<HTMLInputElement>('input[value="scam"]').checked).toBe(true);
    expect(one<HTMLTextAreaElement>(".report-detail").value).toBe("fake shop");
    expect(buttonLabelled("Submit report").disabled).toBe(false);
    expect(console.error).toHaveBeenCalled();
  });

  it.each([
    ["Escape", () => pressKey("Escape")],
    ["the close button", () => click(one('.modal-close[aria-label="Close"]'))],
    ["the backdrop", () => one(".modal-overlay").dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))],
  ])("closes with %s", (_how, close) => {
    const { onClose } = mount();
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
