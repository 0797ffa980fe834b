// The case-status service's web origin, fixed when the pages are built.
declare const __VELTRIX_SERVICE_ORIGIN__: string;

export const SERVICE_ORIGIN: string = __VELTRIX_SERVICE_ORIGIN__;

export function serviceUrl(path: string): string {
  return new URL(path, SERVICE_ORIGIN).toString();
}
