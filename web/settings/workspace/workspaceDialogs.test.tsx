// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { AppContextProvider, createAppContext } from "../../app";
import { normalizeTenant, normalizeUser, type Tenant, type User } from "../../server/records";
import { escapeStack } from "../../widgets/escapeStack";
import { fakeServices, scriptedRealtime } from "../../widgets/testing/fakeServices";
import { cleanup, click, one, pressKey, render, typeInto } from "../../widgets/testing/render";
import { CreateWorkspaceDialog } from "./CreateWorkspaceDialog";
import { ManageWorkspaceDialog } from "./ManageWorkspaceDialog";

beforeAll(() => initTranslator("en"));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function must<T>(value: T | null): T {
  if (value === null) throw new Error("fixture did not normalise");
  return value;
}

const me: User = must(normalizeUser({ id: "u-me", nickname: "Me Myself" }));
const MEMBERS = [
  { user_id: "u-owner", role: "owner", user: { id: "u-owner", nickname: "Olga", email: "olga@example.test" } },
  { user_id: "u-me", role: "admin", user: { id: "u-me", nickname: "Me Myself" } },
  { user_id: "u-mate", role: "member", user: { id: "u-mate", nickname: "Mats" } },
  { user_id: "u-ghost", role: "member", user: null },
];

function workspace(myRole: string): Tenant {
  return must(
    normalizeTenant({ id: "t-acme", name: "Acme", description: "", slug: "acme", type: "business", my_role: myRole }),
  );
}

type Answer = (params: Record<string, unknown>) => Promise<unknown>;

function server(answers: Record<string, Answer>) {
  const calls: [string, unknown][] = [];
  const realtime = scriptedRealtime((method, params) => {
    calls.push([method, params]);
    const answer = answers[method];
    return answer === undefined ? Promise.resolve({}) : answer(params as Record<string, unknown>);
  });
  return { calls, context: createAppContext(fakeServices({}, { realtime })) };
}

async function settle(): Promise<void> {
  await act(async () => {
    await Promise.resolve();
  });
}

async function openManage(myRole: string, answers: Record<string, Answer> = {}) {
  const { calls, context } = server({ getTenantMembers: () => Promise.resolve({ members: MEMBERS }), ...answers });
  const events: string[] = [];
  render(
    <AppContextProvider value={context}>
      <ManageWorkspaceDialog
        tenant={workspace(myRole)}
        currentUser={me}
        onSaved={() => events.push("saved")}
        onGone={() => events.push("gone")}
        onClose={() => events.push("closed")}
      />
    </AppContextProvider>,
  );
  await settle();
  return { calls, events };
}

function rowNamed(name: string): HTMLElement {
  const row = [...document.querySelectorAll<HTMLElement>(".ws-member-row")].find((candidate) =>
    candidate.querySelector(".ws-member-name")?.textContent?.startsWith(name),
  );
  if (row === undefined) throw new Error(`no member row ${name}`);
  return row;
}

describe("the management dialog", () => {
  it("lists the members and offers removal only where an admin may remove", async () => {
    await openManage("admin");
    expect(one(".ws-members-title").textContent).toBe("Teammates 4");
    expect(rowNamed("Me Myself").querySelector(".ws-member-name")?.textContent).toBe("Me Myself (Me)");
    expect(rowNamed("Olga").querySelector(".ws-member-meta")?.textContent).toBe("Owner · olga@example.test");
    expect(rowNamed("Unknown user").querySelector(".ws-member-avatar")?.textContent).toBe("?");
    const removable = ["Olga", "Me Myself", "Mats", "Unknown user"].map(
      (name) => rowNamed(name).querySelector(".ws-member-remove") !== null,
    );
    expect(removable).toEqual([false, false, true, true]);
  });

  it("shows a teammate no edit block, no remove buttons, and leaves on the first press", async () => {
    const { calls, events } = await openManage("member");
    expect(document.querySelector(".ws-edit-section")).toBeNull();
    expect(document.querySelector(".ws-member-remove")).toBeNull();
    click(one(".ws-leave"));
    await settle();
    expect(calls.at(-1)).toEqual(["removeTenantMember", { tenant_id: "t-acme", user_id: "u-me" }]);
    expect(events).toEqual(["gone"]);
  });

  it("stays put when leaving fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { events } = await openManage("member", { removeTenantMember: () => Promise.reject(new Error("nope")) });
    click(one(".ws-leave"));
    await settle();
    expect(events).toEqual([]);
  });

  it("removes a member only after confirmation; Escape closes the confirmation alone", async () => {
    const { calls, events } = await openManage("admin");
    click(one(".ws-member-remove", rowNamed("Mats")));
    expect(one(".confirm-modal-message").textContent).toBe("Remove Mats from the team?");
    pressKey("Escape");
    expect(document.querySelector(".confirm-modal-message")).toBeNull();
    expect(events).toEqual([]);
    expect(calls.some(([method]) => method === "removeTenantMember")).toBe(false);

    click(one(".ws-member-remove", rowNamed("Mats")));
    click(one(".prompt-modal-actions .danger"));
    await settle();
    expect(calls.at(-1)).toEqual(["removeTenantMember", { tenant_id: "t-acme", user_id: "u-mate" }]);
    expect(document.querySelectorAll(".ws-member-row")).toHaveLength(3);
    pressKey("Escape");
    expect(events).toEqual(["closed"]);
  });

  it("keeps the row when the removal is refused", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await openManage("admin", { removeTenantMember: () => Promise.reject(new Error("RPC Error 403: no")) });
    click(one(".ws-member-remove", rowNamed("Mats")));
    click(one(".prompt-modal-actions .danger"));
    await settle();
    expect(document.querySelectorAll(".ws-member-row")).toHaveLength(4);
  });

  it("saves a changed description, then needs another change before saving again", async () => {
    const { calls, events } = await openManage("owner");
    const save = one<HTMLButtonElement>(".ws-save");
    expect(save.disabled).toBe(true);
    typeInto(one<HTMLInputElement>(".ws-edit-description"), " Rockets ");
    expect(save.disabled).toBe(false);
    click(save);
    await settle();
    expect(calls.at(-1)).toEqual(["updateTenant", { tenant_id: "t-acme", name: "Acme", description: "Rockets" }]);
    expect(one(".ws-edit-msg").textContent).toBe("Saved.");
    expect(events).toEqual(["saved"]);
    expect(one<HTMLButtonElement>(".ws-save").disabled).toBe(true);
  });

  it("deletes only with the exact name, after showing a refusal's fallback text", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { calls, events } = await openManage("owner", {
      deleteTenant: vi.fn<Answer>().mockRejectedValueOnce(new Error("")).mockResolvedValue({}),
    });
    expect(document.querySelector(".ws-leave")).toBeNull();
    click(one(".ws-delete"));
    const input = () => one<HTMLInputElement>(".ws-delete-input");
    const submit = () => one<HTMLButtonElement>(".ws-delete-submit");
    for (const typed of ["acme", "Acme ", "Acm"]) {
      typeInto(input(), typed);
      expect(submit().disabled).toBe(true);
    }
    typeInto(input(), "Acme");
    click(submit());
    await settle();
    expect(one(".ws-delete-warning ~ .ws-error").textContent).toBe("Failed to delete.");
    click(submit());
    await settle();
    expect(calls.filter(([method]) => method === "deleteTenant").at(-1)).toEqual([
      "deleteTenant",
      { tenant_id: "t-acme", confirm_name: "Acme" },
    ]);
    expect(events).toEqual(["gone"]);
  });

  it("Escape on the delete dialog leaves the management dialog open", async () => {
    const { events } = await openManage("owner");
    click(one(".ws-delete"));
    expect(escapeStack.size).toBe(2);
    pressKey("Escape");
    expect(document.querySelector(".ws-delete-input")).toBeNull();
    expect(document.querySelector(".ws-members-list")).not.toBeNull();
    expect(events).toEqual([]);
  });
});

describe("the create dialog", () => {
  function openCreate(answers: Record<string, Answer>) {
    const { calls, context } = server(answers);
    const created: (string | undefined)[] = [];
    render(
      <AppContextProvider value={context}>
        <CreateWorkspaceDialog onCreated={(id) => created.push(id)} onClose={() => created.push("closed")} />
      </AppContextProvider>,
    );
    return { calls, created };
  }

  it("normalises the id, offers suggestions for a taken one, and falls back on a time-out", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const createTenant = vi
      .fn<Answer>()
      .mockRejectedValueOnce(new Error("RPC timeout: createTenant"))
      .mockRejectedValueOnce(new Error("RPC Error 409: name in use"))
      .mockResolvedValue({ id: "t-new" });
    const { calls, created } = openCreate({
      checkTenantSlug: (params) =>
        Promise.resolve({
          slug: params.slug,
          available: params.slug !== "myteam1",
          suggestions: params.slug === "myteam1" ? ["myteam1-hq"] : [],
        }),
      createTenant,
    });
    const slugInput = one<HTMLInputElement>(".ws-slug-input");
    const submit = () => one<HTMLButtonElement>(".ws-create-submit");
    typeInto(one<HTMLInputElement>(".ws-name-input"), "My Team");
    typeInto(slugInput, "my");
    expect(document.querySelector(".ws-slug-status")).toBeNull();
    expect(submit().disabled).toBe(true);
    typeInto(slugInput, "My Team_1");
    expect(slugInput.value).toBe("myteam1");
    expect(submit().disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(one(".ws-slug-taken").textContent).toContain("Already taken.");
    click(one(".ws-slug-chip"));
    expect(slugInput.value).toBe("myteam1-hq");
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(one(".ws-slug-available").textContent).toBe("Available");

    for (const shown of ["Couldn't create the team. Please try again.", "RPC Error 409: name in use"]) {
      click(submit());
      await act(() => vi.advanceTimersByTimeAsync(0));
      expect(one(".ws-error").textContent).toBe(shown);
    }
    click(submit());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(calls.at(-1)).toEqual(["createTenant", { name: "My Team", slug: "myteam1-hq" }]);
    expect(created).toEqual(["t-new"]);
  });
});
