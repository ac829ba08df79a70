// Which keys a count text is looked up under, in one language.
//
// i18next on its own tries only the key of the count's CLDR category and the
// bare key in each language, then moves to the fallback language. The
// catalogues store just "_one" and "_other", so a Russian 5 ("many") or a
// French 1,000,000 ("many") would show English. Here each language is asked
// for the category's key, then its own "_other", then the bare key, before
// the translator moves on to English.
import type { I18nFormatModule } from "i18next";

const rules = new Map<string, Intl.PluralRules>();

/** The CLDR plural category of `count` in `language` ("one", "few", "other" ...). */
export function pluralCategory(language: string, count: number): Intl.LDMLPluralRule {
  let rule = rules.get(language);
  if (rule === undefined) {
    try {
      rule = new Intl.PluralRules(language.replace("_", "-"));
    } catch {
      // Not a language tag the engine knows: only the "_other" and bare keys apply.
      return "other";
    }
    rules.set(language, rule);
  }
  return rule.select(count);
}

/**
 * The keys to try for `key` in `language`, best last (the translator takes
 * them from the end). Only a numeric `count` adds count forms.
 */
export function countFormKeys(key: string, language: string, count: unknown): string[] {
  if (typeof count !== "number") return [key];
  const category = pluralCategory(language, count);
  const keys = [key, `${key}_other`];
  if (category !== "other") keys.push(`${key}_${category}`);
  return keys;
}

/**
 * The translator module that puts these keys in place of i18next's own.
 * Texts are still found, interpolated and post-processed by i18next.
 */
export class CountForms implements I18nFormatModule {
  static readonly type = "i18nFormat";
  readonly type = "i18nFormat";
  /** Objects (nested groups) are handled as i18next handles them. */
  readonly handleAsObject = true;

  addLookupKeys(finalKeys: string[], key: string, code: string, _ns: string, options: { count?: unknown }): string[] {
    finalKeys.splice(0, finalKeys.length, ...countFormKeys(key, code, options.count));
    return finalKeys;
  }
}
