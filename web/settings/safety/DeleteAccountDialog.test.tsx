// @vitest-environment happy-dom
// The delete-account dialog: the proof per account and language, a reason
// chosen and cleared, the confirmation, the server's refusal shown with
// nothing changed, and the teardown after success.
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { i18n, initTranslator } from "../../appearance/i18n";
import { normalizeUser } from "../../server/records";
import { RpcError } from "../../server/rpcError";
import { cleanup, click, one, typeInto } from "../../widgets/testing/render";
import type { SessionTeardown } from "./accountDeletion";
import { DeleteAccountDialog } from "./DeleteAccountDialog";
import { buttonLabelled, mountWith, settle, typeIntoArea } from "./testing";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(async () => {
  cleanup();
  vi.restoreAllMocks();
  await i18n.changeLanguage("en");
});

function mount(hasPassword: boolean) {
  const steps: string[] = [];
  const teardown = (): SessionTeardown => ({
    disconnect: () => void steps.push("disconnect"),
    clearTokens: () => Promise.resolve(void steps.push("clearTokens")),
    forgetIceServers: () => Promise.resolve(void steps.push("forgetIceServers")),
    clearLocalCache: () => Promise.resolve(void steps.push("clearLocalCache")),
    reload: () => void steps.push("reload"),
  });
  const onClose = vi.fn();
  const { app, server } = mountWith(<DeleteAccountDialog onClose={onClose} teardown={teardown} />);
  const user = normalizeUser({ id: "u-me", nickname: "Me", has_password: hasPassword });
  act(() => app.stores.session.update({ user }));
  return { server, steps, onClose };
}

const withdraw = () => buttonLabelled(i18n.t("sidebar.withdraw"));
const proof = () => one<HTMLInputElement>(".delete-account-proof");
const reason = (code: string) => one(`.delete-reason-option[data-code="${code}"]`);

describe("DeleteAccountDialog", () => {
  it("asks a Korean user without a password for the Korean keyword, not DELETE", async () => {
    await i18n.changeLanguage("ko");
    mount(false);
    expect(proof().type).toBe("text");
    expect(withdraw().disabled).toBe(true);
    typeInto(proof(), "DELETE");
    expect(withdraw().disabled).toBe(true);
    typeInto(proof(), "탈퇴");
    expect(withdraw().disabled).toBe(false);
  });

  it("toggles a reason, keeps the text written under other, and sends both after the confirmation", async () => {
    const { server, steps } = mount(true);
    expect(proof().type).toBe("password");
    click(reason("just_looking"));
    click(reason("just_looking"));
    expect(document.querySelector(".delete-reason-option.selected")).toBeNull();

    click(reason("other"));
    typeIntoArea(one<HTMLTextAreaElement>(".delete-reason-text"), " it keeps crashing ");
    click(reason("app_problem"));
    expect(document.querySelector(".delete-reason-text")).toBeNull();
    typeInto(proof(), "s3cret");
    click(withdraw());
    expect(server.calls).toEqual([]);
    click(one(".confirm-topmost .prompt-modal-actions .danger"));

    expect(server.calls.map((call) => [call.method, call.params])).toEqual([
      ["deleteAccount", { password: "s3cret", reason: "app_problem", reason_text: "it keeps crashing" }],
    ]);
    server.calls[0].answer();
    await settle();
    expect(steps).toEqual(["disconnect", "clearTokens", "forgetIceServers", "clearLocalCache", "reload"]);
  });

  it.each([
    ["the server's message", new Error("Incorrect password"), "Incorrect password"],
    [
      "the server's message without the refused call's prefix",
      new RpcError({ code: 400, message: "The password is incorrect.", reason: "password_incorrect" }),
      "The password is incorrect.",
    ],
    ["the fallback without one", new Error(""), "Couldn't delete your account. Please try again."],
    [
      "the fallback for a refusal without a message",
      new RpcError({ code: 500, message: "" }),
      "Couldn't delete your account. Please try again.",
    ],
  ])("shows %s on a refusal and changes nothing", async (_name, refusal, shown) => {
    const { server, steps } = mount(true);
    typeInto(proof(), "wrong");
    click(withdraw());
    click(one(".confirm-topmost .prompt-modal-actions .danger"));
    server.calls[0].refuse(refusal);
    await settle();
    expect(one(".delete-account-error").textContent).toBe(shown);
    expect(steps).toEqual([]);
    expect(proof().value).toBe("wrong");
    expect(withdraw().disabled).toBe(false);
  });

  it("closes with cancel", () => {
    const { onClose } = mount(false);
    click(buttonLabelled("Cancel"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
