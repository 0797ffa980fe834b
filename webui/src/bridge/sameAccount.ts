// Whether two signed-in statuses name one account, for the views that drop
// one account's data when another signs in.

const SURROUNDING_WHITE_SPACE = /^\p{White_Space}+|\p{White_Space}+$/gu;

function accountKey(email: string | null | undefined): string | null {
  if (typeof email !== 'string') return null;
  const key = email.replace(SURROUNDING_WHITE_SPACE, '').toLowerCase();
  return key === '' ? null : key;
}

/** The same account only when both e-mails are there and equal, ignoring letter case and surrounding white space. */
export function isSameAccount(a: string | null | undefined, b: string | null | undefined): boolean {
  const key = accountKey(a);
  return key !== null && key === accountKey(b);
}
