// The workspace address check, which a test can make slow for one slug so
// that a later check answers first and the earlier answer arrives stale.
import { accountOf } from "../../world/account.ts";
import type { AsyncRpcHandlers } from "./core.ts";
import { checkTenantSlug } from "./tenants.ts";

export const accountSlugMethods: AsyncRpcHandlers = {
  checkTenantSlug: async (ctx, params) => {
    const delayMs = accountOf(ctx.world).slugDelays.get(params.text("slug").trim()) ?? 0;
    if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
    return checkTenantSlug(ctx, params);
  },
};
