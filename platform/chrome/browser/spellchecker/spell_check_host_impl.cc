/*
 * Answers the spell-check requests a renderer sends over a mojo pipe by passing them to the
 * spellcheck service of that renderer's browser context. Each request looks the service up afresh
 * by process id and hands it a callback that turns the result into the reply. Where there is no
 * service, an empty reply is sent at once. The callbacks hold no pointer to the host object, so a
 * reply does not need it to be alive still.
 */
#include "chrome/browser/spellchecker/spell_check_host_impl.h"

#include <memory>
#include <utility>

#include "chrome/browser/spellchecker/spellcheck_service.h"
#include "content/public/browser/render_process_host.h"
#include "mojo/public/cpp/bindings/self_owned_receiver.h"

namespace spellcheck {

namespace {

// Null when the process is gone or its context has no service yet. Find is used and not Get, so a
// renderer's message cannot bring a service into being.
SpellcheckService* ServiceOf(int render_process_id) {
  content::RenderProcessHost* host =
      content::RenderProcessHost::FromID(render_process_id);
  return host ? SpellcheckService::Find(host->GetBrowserContext()) : nullptr;
}

}  // namespace

// static
void SpellCheckHostImpl::Create(
    int render_process_id, mojo::PendingReceiver<mojom::SpellCheckHost> receiver) {
  // The receiver owns the new object and deletes it when the pipe closes.
  mojo::SelfOwnedReceiver<mojom::SpellCheckHost>::Create(
      std::make_unique<SpellCheckHostImpl>(render_process_id), std::move(receiver));
}

void SpellCheckHostImpl::RequestTextCheck(const std::u16string& text,
                                          RequestTextCheckCallback callback) {
  if (text.size() > kMaxTextLength) {
    // The pipe is the process's, not a frame's: the process is ended here.
    if (content::RenderProcessHost* host =
            content::RenderProcessHost::FromID(render_process_id_))
      host->ShutdownForBadMessage("a spell check of an oversized text");
    return;
  }
  SpellcheckService* service = ServiceOf(render_process_id_);
  if (!service) {
    std::move(callback).Run({});
    return;
  }
  service->CheckText(
      text, base::BindOnce(
                [](RequestTextCheckCallback callback,
                   std::vector<SpellcheckService::Misspelling> misspellings) {
                  std::vector<mojom::SpellCheckResultPtr> results;
                  results.reserve(misspellings.size());
                  for (const auto& misspelling : misspellings) {
                    auto result = std::make_unique<mojom::SpellCheckResult>();
                    // The text has at most 4194304 code units, so both values fit an int32_t with
                    // room to spare.
                    result->location = static_cast<int32_t>(misspelling.location);
                    result->length = static_cast<int32_t>(misspelling.length);
                    results.push_back(std::move(result));
                  }
                  std::move(callback).Run(std::move(results));
                },
                std::move(callback)));
}

void SpellCheckHostImpl::GetSuggestions(const std::u16string& word,
                                        GetSuggestionsCallback callback) {
  SpellcheckService* service = ServiceOf(render_process_id_);
  // The limit counts UTF-16 code units: 256 pass, 257 get an empty reply. Unlike an oversized
  // text, a long word does not end the process.
  if (!service || word.size() > 256) {
    std::move(callback).Run({});
    return;
  }
  service->GetSuggestions(
      word, base::BindOnce(
                [](GetSuggestionsCallback callback,
                   std::vector<std::u16string> suggestions) {
                  std::move(callback).Run(suggestions);
                },
                std::move(callback)));
}

void SpellCheckHostImpl::CheckWord(const std::u16string& word,
                                   CheckWordCallback callback) {
  SpellcheckService* service = ServiceOf(render_process_id_);
  if (!service || word.empty() || word.size() > 256) {
    std::move(callback).Run(false, {});
    return;
  }
  // The check answers later, when the service may be gone. The weak pointer is passed as an
  // ordinary argument, so the callback still runs then and can reply.
  base::WeakPtr<SpellcheckService> weak = service->GetWeakPtr();
  service->CheckText(
      word,
      base::BindOnce(
          [](base::WeakPtr<SpellcheckService> service, std::u16string word,
             CheckWordCallback callback,
             std::vector<SpellcheckService::Misspelling> misspellings) {
            // The whole word, not a piece of it, is what was asked about.
            const bool misspelled =
                misspellings.size() == 1 && misspellings[0].location == 0 &&
                misspellings[0].length == word.size();
            // For the word "teh cat" with one misspelling at 0 of length 3, the length is not 7,
            // so the word does not count as misspelled. If the service is gone, a misspelled word
            // is still reported, only without suggestions.
            if (!misspelled || !service) {
              std::move(callback).Run(misspelled, {});
              return;
            }
            service->GetSuggestions(
                word, base::BindOnce(
                          [](CheckWordCallback callback,
                             std::vector<std::u16string> suggestions) {
                            std::move(callback).Run(true, suggestions);
                          },
                          std::move(callback)));
          },
          weak, word, std::move(callback)));
}

}  // namespace spellcheck
