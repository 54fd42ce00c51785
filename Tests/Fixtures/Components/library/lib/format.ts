export function formatDate(date: Date): string {
  return date.toLocaleDateString('de-DE');
}
